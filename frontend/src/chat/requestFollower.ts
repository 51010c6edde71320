// The chat follows one request at a time. A stopped request cannot be called back — the relay
// answers in one piece and its reply still streams in later — so every chunk, answer and failure
// is first asked whose it is, and only those of the followed request reach the view.
//
// Chunks name their query, but the page learns a query's identifier from the command's answer,
// which the relay sends only after the last chunk. So a query is recognised by its first chunk
// instead: each query's stream starts while its command begins, in the order the commands were
// sent, so an identifier never seen before belongs to the oldest request still waiting for one.

interface Request {
  serial: number;
  /** The query the request's chunks name, once its first chunk or its answer has told. */
  queryId: string | null;
  /** Its last chunk has come, or its command failed: nothing of it changes the view any more. */
  ended: boolean;
}

export class RequestFollower {
  private lastSerial = 0;
  private followed: Request | null = null;
  /** Requests sent whose query is not known yet, oldest first. */
  private waiting: Request[] = [];
  /** Every query identifier already given to a request (or seen without one). */
  private known = new Set<string>();
  /** The identifier Stop may cancel: the followed request's answer, given while it still ran. */
  private cancellable: string | null = null;

  /** A new request becomes the followed one; the previous query is no longer cancellable. */
  begin(): number {
    this.lastSerial += 1;
    const request: Request = { serial: this.lastSerial, queryId: null, ended: false };
    this.followed = request;
    this.waiting.push(request);
    this.cancellable = null;
    return request.serial;
  }

  /** Whether a chunk of `queryId` belongs to the followed request, still in progress. */
  owns(queryId: string): boolean {
    if (this.followed && this.followed.queryId === queryId) return !this.followed.ended;
    if (this.known.has(queryId)) return false;
    this.known.add(queryId);
    const first = this.waiting.shift();
    if (!first) return false;
    first.queryId = queryId;
    return first === this.followed && !first.ended;
  }

  /** The followed request's last chunk has come (its end, or an error). */
  end(): void {
    if (this.followed) this.followed.ended = true;
    this.cancellable = null;
  }

  /**
   * The command of `serial` answered with its query. Answers whether it is the followed request
   * still in progress; only then does the query become the one Stop cancels.
   */
  answered(serial: number, queryId: string): boolean {
    const request = this.take(serial);
    if (request && request.queryId === null) {
      request.queryId = queryId;
      this.known.add(queryId);
    }
    const current = this.isFollowedInProgress(serial);
    if (current) this.cancellable = queryId;
    return current;
  }

  /**
   * The command of `serial` failed, or was never sent. Answers whether that ends the followed
   * request (false when it had already ended through an error chunk, or was stopped).
   */
  failed(serial: number): boolean {
    this.take(serial);
    const current = this.isFollowedInProgress(serial);
    if (current) this.end();
    return current;
  }

  /** Stops following; answers the query to cancel, known only once the command has answered. */
  stop(): string | null {
    const queryId = this.cancellable;
    this.followed = null;
    this.cancellable = null;
    return queryId;
  }

  private isFollowedInProgress(serial: number): boolean {
    return this.followed !== null && this.followed.serial === serial && !this.followed.ended;
  }

  /** The request of `serial` no longer waits for its first chunk: its command has settled. */
  private take(serial: number): Request | undefined {
    const at = this.waiting.findIndex((request) => request.serial === serial);
    return at < 0 ? (this.followed?.serial === serial ? this.followed : undefined) : this.waiting.splice(at, 1)[0];
  }
}
