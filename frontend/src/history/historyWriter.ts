// Hands the open conversation's messages to the store as they become final. What was written is
// remembered by message object (messages are immutable: a changed message is a new object), so
// each write carries the messages from the first one not yet written, or changed since, up to the
// first reply still streaming. Such a reply is written as "partial" at most once per checkpoint
// interval, and whole when it ends. Writes go one at a time, in order; a failed write stays first
// in line and is tried again with the next change, or after a pause. A long conversation may be
// loaded only from some position on (its earlier messages still in the store): each picture of it
// comes with that position, its offset, and what is written goes to offset + index. The store
// drops what lies after the last message of a write, so each write runs to the end of what may be
// written now.
import type { ConversationMessage } from '../domain';
import type { HistoryMessage } from './historyCommands';
import { storedForm } from './storedForm';

export type SaveMessages = (conversationId: string, startPosition: number, messages: HistoryMessage[]) => Promise<unknown>;

/** A streaming reply is written as "partial" at most this often. */
export const CHECKPOINT_MS = 2000;
/** A failed write is tried again after this pause, if no change comes first. */
export const RETRY_MS = 5000;
/** After a failure, changes bring the next try no sooner than this (a streaming reply changes every frame). */
export const RETRY_GAP_MS = 1000;

interface Written {
  message: ConversationMessage;
  partial: boolean;
}

/** What one conversation has in the store, position by position, as far as this page knows. */
interface Ledger {
  /** By absolute position; positions before the loaded part are holes. */
  written: Written[];
  /** When the streaming reply may next be written as partial; null while no reply streams. */
  checkpointAt: number | null;
}

interface Job {
  id: string;
  messages: readonly ConversationMessage[];
  /** The position of `messages[0]` in the conversation. */
  offset: number;
  /** Everything, a streaming reply as partial: the conversation is being left. */
  flush: boolean;
}

interface Batch {
  start: number;
  items: Written[];
}

export interface WriterHooks {
  save: SaveMessages;
  /** Every failed write, with the core's reason. */
  onFailure: (reason: unknown) => void;
  /** After every write that the store took. */
  onWritten: () => void;
  now?: () => number;
}

export class HistoryWriter {
  private readonly ledgers = new Map<string, Ledger>();
  private readonly queue: Job[] = [];
  private readonly forgotten = new Set<string>();
  /** Where each conversation's loaded part starts, as last seen; kept when its ledger goes, for a reply that goes on after it was left. */
  private readonly offsets = new Map<string, number>();
  private readonly now: () => number;
  private open: { id: string; messages: readonly ConversationMessage[]; offset: number } | null = null;
  private inFlight: Promise<unknown> | null = null;
  /** The job being written and the picture of it that went out. */
  private sending: { job: Job; messages: readonly ConversationMessage[] } | null = null;
  private failedAt = -Infinity;
  private checkpointTimer: ReturnType<typeof setTimeout> | undefined;
  private retryTimer: ReturnType<typeof setTimeout> | undefined;
  private stopped = false;

  constructor(private readonly hooks: WriterHooks) {
    this.now = hooks.now ?? Date.now;
  }

  /** The open conversation as it now stands, loaded from position `offset` on: what became final is written. */
  observe(id: string | null, messages: readonly ConversationMessage[], offset = 0): void {
    const left = this.open?.id;
    this.open = id === null ? null : { id, messages, offset };
    if (left !== undefined && left !== id) this.release(left);
    if (id !== null) this.enqueue({ id, messages, offset, flush: false });
  }

  /**
   * A conversation that is not open changed (a reply going on after it was left): what became
   * final is written, from where its loaded part began when it was last seen.
   */
  write(id: string, messages: readonly ConversationMessage[]): void {
    this.enqueue({ id, messages, offset: this.offsets.get(id) ?? 0, flush: false });
  }

  /** The conversation is being left: everything not yet written is written, a streaming reply as partial. */
  flush(id: string, messages: readonly ConversationMessage[], offset = 0): void {
    this.enqueue({ id, messages, offset, flush: true });
  }

  /**
   * The page is going away: what `flush` would write is sent at once, without waiting for a write
   * in flight, since nothing may run after this.
   */
  flushNow(id: string, messages: readonly ConversationMessage[], offset = 0): void {
    this.flush(id, messages, offset);
    for (const job of this.queue) {
      // What just went out needs no second copy.
      if (this.sending?.job === job && this.sending.messages === job.messages) continue;
      const batch = this.batchFor(job);
      if (batch) void this.hooks.save(job.id, batch.start, batch.items.map(toStored)).then(() => this.record(job.id, batch), () => {});
    }
  }

  /** `messages` came from the store, from position `offset` on: they are written as they are. */
  adopt(id: string, messages: readonly ConversationMessage[], offset = 0): void {
    this.forgotten.delete(id);
    const written: Written[] = [];
    messages.forEach((message, index) => (written[offset + index] = { message, partial: false }));
    this.ledgers.set(id, { written, checkpointAt: null });
    this.offsets.set(id, offset);
  }

  /** Earlier messages of conversation `id` came from the store, from position `offset` on. */
  adoptEarlier(id: string, messages: readonly ConversationMessage[], offset: number): void {
    const ledger = this.ledgers.get(id);
    if (!ledger) return;
    messages.forEach((message, index) => {
      ledger.written[offset + index] ??= { message, partial: false };
    });
  }

  /**
   * The conversation is gone from the store (or about to be): nothing more is written to it.
   * Resolves once a write already sent has been answered.
   */
  async forget(id: string): Promise<void> {
    this.forgotten.add(id);
    this.ledgers.delete(id);
    this.offsets.delete(id);
    for (let index = this.queue.length - 1; index >= 0; index -= 1) {
      if (this.queue[index].id === id) this.queue.splice(index, 1);
    }
    if (this.open?.id === id) this.open = null;
    await this.inFlight?.catch(() => {});
  }

  stop(): void {
    this.stopped = true;
    clearTimeout(this.checkpointTimer);
    clearTimeout(this.retryTimer);
  }

  private enqueue(job: Job): void {
    if (this.stopped || this.forgotten.has(job.id)) return;
    this.offsets.set(job.id, job.offset);
    // A newer picture of the conversation last in line replaces the older one: it holds all of it.
    const last = this.queue[this.queue.length - 1];
    if (last && last.id === job.id) {
      last.messages = job.messages;
      last.offset = job.offset;
      last.flush ||= job.flush;
    } else {
      this.queue.push(job);
    }
    void this.pump();
  }

  private async pump(): Promise<void> {
    if (this.inFlight !== null || this.stopped) return;
    const sinceFailure = this.now() - this.failedAt;
    if (sinceFailure < RETRY_GAP_MS) {
      clearTimeout(this.retryTimer);
      this.retryTimer = setTimeout(() => void this.pump(), RETRY_GAP_MS - sinceFailure);
      return;
    }
    clearTimeout(this.retryTimer);
    while (this.queue.length > 0 && !this.stopped) {
      const job = this.queue[0];
      const batch = this.batchFor(job);
      if (batch === null) {
        this.queue.shift();
        this.release(job.id);
        continue;
      }
      this.sending = { job, messages: job.messages };
      this.inFlight = this.hooks.save(job.id, batch.start, batch.items.map(toStored));
      try {
        await this.inFlight;
      } catch (reason) {
        this.inFlight = null;
        this.sending = null;
        this.failedAt = this.now();
        if (!this.stopped) this.retryTimer = setTimeout(() => void this.pump(), RETRY_MS);
        this.hooks.onFailure(reason);
        return;
      }
      this.inFlight = null;
      this.sending = null;
      this.failedAt = -Infinity;
      if (!this.forgotten.has(job.id)) this.record(job.id, batch);
      this.hooks.onWritten();
    }
  }

  private ledgerOf(id: string): Ledger {
    let ledger = this.ledgers.get(id);
    if (!ledger) {
      ledger = { written: [], checkpointAt: null };
      this.ledgers.set(id, ledger);
    }
    return ledger;
  }

  /** What the job still has to write, or null when the store holds all of it that may be written now. */
  private batchFor(job: Job): Batch | null {
    const ledger = this.ledgerOf(job.id);
    const { messages, offset } = job;
    let first = 0;
    while (first < messages.length && ledger.written[offset + first]?.message === messages[first]) first += 1;
    const start = offset + first;

    if (!messages.some((message) => message.streaming === true)) ledger.checkpointAt = null;
    const items: Written[] = [];
    for (let index = first; index < messages.length; index += 1) {
      const message = messages[index];
      if (message.streaming !== true) {
        items.push({ message, partial: false });
        continue;
      }
      if (job.flush) {
        items.push({ message, partial: true });
        continue;
      }
      if (ledger.checkpointAt !== null && this.now() >= ledger.checkpointAt) items.push({ message, partial: true });
      else this.planCheckpoint(ledger);
      break;
    }
    return items.length === 0 ? null : { start, items };
  }

  private record(id: string, batch: Batch): void {
    const ledger = this.ledgers.get(id);
    // Only what follows a position known to be written, or starts the loaded part, is recorded:
    // a ledger renewed while the write was out knows nothing before it.
    const follows = batch.start === 0 || ledger?.written[batch.start - 1] !== undefined || batch.start === this.offsets.get(id);
    if (!ledger || !follows) return;
    batch.items.forEach((item, offset) => (ledger.written[batch.start + offset] = item));
    // The store keeps nothing after what was written (an edited turn can be shorter than the
    // version it replaced), and neither does the ledger.
    ledger.written.length = batch.start + batch.items.length;
    if (batch.items.some((item) => item.partial)) {
      ledger.checkpointAt = this.now() + CHECKPOINT_MS;
    }
  }

  /** The next checkpoint of the streaming reply, and a turn of the writer when it is due. */
  private planCheckpoint(ledger: Ledger): void {
    if (ledger.checkpointAt === null) ledger.checkpointAt = this.now() + CHECKPOINT_MS;
    clearTimeout(this.checkpointTimer);
    this.checkpointTimer = setTimeout(() => {
      if (this.open) this.enqueue({ id: this.open.id, messages: this.open.messages, offset: this.open.offset, flush: false });
    }, Math.max(0, ledger.checkpointAt - this.now()));
  }

  /** A conversation that is no longer open and has nothing waiting needs no ledger. */
  private release(id: string): void {
    if (this.open?.id === id || this.queue.some((job) => job.id === id)) return;
    this.ledgers.delete(id);
  }
}

function toStored(item: Written): HistoryMessage {
  return storedForm(item.message, item.partial);
}
