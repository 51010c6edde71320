// The chat follows one request at a time. A stopped request cannot be called back — the relay
// answers in one piece and its reply still streams in later — so every chunk, answer and failure
// is first asked whose it is, and only those of the followed request reach the view.
//
// Chunks name their query, but the page learns a query's identifier from the command's answer,
// which the relay sends only after the last chunk. So a query is recognised by its first chunk
// instead: each query's stream starts while its command begins, in the order the commands were
// sent, so an identifier never seen before belongs to the oldest request still waiting for one.
//
// A request whose conversation the user leaves while it runs is carried: no longer followed (the
// new chat is ready for a prompt of its own), but its chunks are still recognised, so the rest of
// the reply goes into the conversation it belongs to.

interface Request {
  serial: number;
  /** The query the request's chunks name, once its first chunk or its answer has told. */
  queryId: string | null;
  /** Its last chunk has come, or its command failed: nothing of it changes the view any more. */
  ended: boolean;
}

/** Whose a chunk is: the followed request's, or a carried one's. */
export interface Owner {
  serial: number;
  followed: boolean;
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
  /** Requests whose conversation was left while they ran, still in progress. */
  private carried: Request[] = [];
  /** Requests stopped before their command answered: their query is cancelled when it does. */
  private stoppedEarly = new Set<number>();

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
    return this.ownerOf(queryId)?.followed === true;
  }

  /** The request, followed or carried and still in progress, that a chunk of `queryId` belongs to. */
  ownerOf(queryId: string): Owner | null {
    let request = this.followed?.queryId === queryId ? this.followed : this.carried.find((each) => each.queryId === queryId);
    if (!request) {
      if (this.known.has(queryId)) return null;
      this.known.add(queryId);
      request = this.waiting.shift();
      if (!request) return null;
      request.queryId = queryId;
    }
    if (request.ended) return null;
    if (request === this.followed) return { serial: request.serial, followed: true };
    return this.carried.includes(request) ? { serial: request.serial, followed: false } : null;
  }

  /** The followed request's last chunk has come (its end, or an error). */
  end(): void {
    if (this.followed) this.followed.ended = true;
    this.cancellable = null;
  }

  /** The serial of the followed request while it is in progress, or null. */
  inProgress(): number | null {
    return this.followed !== null && !this.followed.ended ? this.followed.serial : null;
  }

  /** Whether request `serial` is carried and still in progress. */
  isCarried(serial: number): boolean {
    return this.carried.some((request) => request.serial === serial && !request.ended);
  }

  /** The followed request goes on without being followed; a new one can begin. */
  carry(serial: number): void {
    const request = this.followed;
    if (!request || request.serial !== serial || request.ended) return;
    this.carried.push(request);
    this.followed = null;
    this.cancellable = null;
  }

  /** Carried request `serial` has ended (its last chunk, or its command failed); answers whether it was carried. */
  endCarried(serial: number): boolean {
    const at = this.carried.findIndex((request) => request.serial === serial);
    if (at < 0) return false;
    const [request] = this.carried.splice(at, 1);
    this.take(serial);
    const wasRunning = !request.ended;
    request.ended = true;
    return wasRunning;
  }

  /** Whether request `serial` was stopped before its command answered (once: the caller cancels it). */
  stoppedBeforeAnswer(serial: number): boolean {
    return this.stoppedEarly.delete(serial);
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
    if (queryId === null && this.followed !== null && !this.followed.ended) this.stoppedEarly.add(this.followed.serial);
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
    if (at >= 0) return this.waiting.splice(at, 1)[0];
    return this.followed?.serial === serial ? this.followed : this.carried.find((request) => request.serial === serial);
  }
}
