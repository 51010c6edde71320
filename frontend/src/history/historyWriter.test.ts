import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ConversationMessage } from '../domain';
import type { HistoryMessage } from './historyCommands';
import { CHECKPOINT_MS, HistoryWriter, RETRY_GAP_MS, RETRY_MS } from './historyWriter';

const prompt: ConversationMessage = { role: 'user', content: 'Explain closures' };
const streaming = (content: string): ConversationMessage => ({ role: 'assistant', content, queryId: 'q-1', streaming: true });
const finished = (content: string, ending?: 'stopped' | 'failed'): ConversationMessage => ({
  role: 'assistant',
  content,
  queryId: 'q-1',
  streaming: false,
  ...(ending ? { ending } : {}),
});
const system = (content: string): ConversationMessage => ({ role: 'system', content });

interface Write {
  id: string;
  start: number;
  messages: HistoryMessage[];
  at: number;
}

/** A writer over a store that takes every write, or holds or refuses them as the test says. */
function harness() {
  const writes: Write[] = [];
  const held: { answer: () => void; refuse: (reason: string) => void }[] = [];
  let behaviour: { kind: 'take' } | { kind: 'hold' } | { kind: 'refuse'; reason: string } = { kind: 'take' };
  const failures: unknown[] = [];
  let taken = 0;
  const writer = new HistoryWriter({
    save: (id, start, messages) => {
      writes.push({ id, start, messages, at: Date.now() });
      if (behaviour.kind === 'refuse') return Promise.reject(behaviour.reason);
      if (behaviour.kind === 'take') return Promise.resolve({ id, message_count: start + messages.length });
      return new Promise((answer, refuse) => held.push({ answer: () => answer(null), refuse }));
    },
    onFailure: (reason) => failures.push(reason),
    onWritten: () => (taken += 1),
  });
  return {
    writer,
    writes,
    held,
    failures,
    taken: () => taken,
    store: (next: typeof behaviour) => (behaviour = next),
    /** What each write carried, as [start, contents with their status]. */
    summary: () => writes.map(({ start, messages }) => [start, messages.map((message) => `${message.content}:${message.status}`)]),
  };
}

const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('writing the open conversation', () => {
  it('writes the prompt at once and the reply once, when it ends, not piece by piece', async () => {
    const { writer, writes, summary, taken } = harness();
    writer.observe('c-1', [prompt]);
    await settle();
    let shown = [prompt];
    for (const text of ['Clo', 'Closures', 'Closures keep', 'Closures keep state']) {
      shown = [prompt, streaming(text)];
      writer.observe('c-1', shown);
      await vi.advanceTimersByTimeAsync(100);
    }
    writer.observe('c-1', [prompt, finished('Closures keep state.')]);
    await settle();
    expect(summary()).toEqual([
      [0, ['Explain closures:done']],
      [1, ['Closures keep state.:done']],
    ]);
    expect(writes[1].messages[0]).toEqual({ role: 'assistant', content: 'Closures keep state.', queryId: 'q-1', status: 'done' });
    expect(new Set(writes.map((write) => write.id))).toEqual(new Set(['c-1']));
    expect(taken()).toBe(2);
  });

  it('checkpoints a long reply as partial at most once per interval, also when it pauses', async () => {
    const { writer, writes, summary } = harness();
    const start = Date.now();
    writer.observe('c-1', [prompt]);
    await settle();
    let text = '';
    for (let step = 1; step <= 20; step += 1) {
      text += `${step} `;
      writer.observe('c-1', [prompt, streaming(text)]);
      await vi.advanceTimersByTimeAsync(250);
    }
    // Five seconds in, the stream pauses; one more checkpoint takes what came last, then no more.
    await vi.advanceTimersByTimeAsync(10 * CHECKPOINT_MS);
    const partial = writes.filter((write) => write.messages.some((message) => message.status === 'partial'));
    expect(partial.map((write) => write.at - start)).toEqual([CHECKPOINT_MS, 2 * CHECKPOINT_MS, 3 * CHECKPOINT_MS]);
    expect(partial.every((write) => write.start === 1)).toBe(true);
    expect(summary().at(-1)).toEqual([1, [`${text}:partial`]]);

    writer.observe('c-1', [prompt, finished(text)]);
    await settle();
    expect(summary().at(-1)).toEqual([1, [`${text}:done`]]);
  });

  it('sends one write at a time, in order, the next one carrying everything that came meanwhile', async () => {
    const { writer, held, summary, store } = harness();
    store({ kind: 'hold' });
    writer.observe('c-1', [prompt]);
    const first = [prompt, system('Connected')];
    writer.observe('c-1', first);
    writer.observe('c-1', [...first, { role: 'user', content: 'And objects?' }]);
    await settle();
    expect(summary()).toEqual([[0, ['Explain closures:done']]]);
    held[0].answer();
    await settle();
    expect(summary()).toEqual([
      [0, ['Explain closures:done']],
      [1, ['Connected:done', 'And objects?:done']],
    ]);
  });

  it.each([
    { retried: 'with the next change', retry: (writer: HistoryWriter) => writer.observe('c-1', [prompt, system('later')]), rewritten: ['Explain closures:done', 'later:done'] },
    { retried: 'after a pause', retry: () => vi.advanceTimersByTime(RETRY_MS), rewritten: ['Explain closures:done'] },
  ])('keeps a refused write pending and tries it again $retried', async ({ retry, rewritten }) => {
    const { writer, failures, summary, store, taken } = harness();
    store({ kind: 'refuse', reason: 'database or disk is full' });
    writer.observe('c-1', [prompt]);
    await settle();
    expect(failures).toEqual(['database or disk is full']);
    expect(taken()).toBe(0);

    store({ kind: 'take' });
    await vi.advanceTimersByTimeAsync(RETRY_MS - 1);
    expect(summary()).toHaveLength(1);
    retry(writer);
    await settle();
    expect(summary()).toEqual([
      [0, ['Explain closures:done']],
      [0, rewritten],
    ]);
    expect(taken()).toBe(1);
  });

  it('tries a failing store again at most once per gap while changes keep coming', async () => {
    const { writer, writes, failures, store } = harness();
    store({ kind: 'refuse', reason: 'database or disk is full' });
    const shown = [prompt];
    for (let step = 0; step < 30; step += 1) {
      shown.push(system(`line ${step}`));
      writer.observe('c-1', [...shown]);
      await vi.advanceTimersByTimeAsync(100);
    }
    const attempts = writes.map((write) => write.at - writes[0].at);
    // Three seconds of changes every 100 ms: a try at the start and one at each gap.
    expect(attempts).toEqual([0, RETRY_GAP_MS, 2 * RETRY_GAP_MS, 3 * RETRY_GAP_MS]);
    expect(failures).toHaveLength(4);
  });

  it('writes everything when the conversation is left, a streaming reply as partial, each ending as it was', async () => {
    const { writer, writes } = harness();
    const messages = [
      prompt,
      finished('Closures keep', 'stopped'),
      { role: 'user' as const, content: 'Again' },
      finished('Clos', 'failed'),
      system('Error: relay says no'),
      { role: 'user' as const, content: 'Once more' },
      streaming('Closures keep their'),
    ];
    writer.flush('c-1', messages);
    await settle();
    expect(writes).toHaveLength(1);
    expect(writes[0].messages.map((message) => message.status)).toEqual(['done', 'stopped', 'done', 'failed', 'done', 'done', 'partial']);
  });

  it('sends at once when the page goes away, even while another write waits for its answer', async () => {
    const { writer, summary, store } = harness();
    store({ kind: 'hold' });
    writer.observe('c-1', [prompt]);
    writer.flushNow('c-1', [prompt, streaming('Closures')]);
    expect(summary()).toEqual([
      [0, ['Explain closures:done']],
      [0, ['Explain closures:done', 'Closures:partial']],
    ]);
  });

  it('writes nothing again of a conversation read from the store, and adds new messages after it', async () => {
    const { writer, summary } = harness();
    const stored = [prompt, finished('Closures keep state.')];
    writer.adopt('c-7', stored);
    writer.observe('c-7', stored);
    await settle();
    expect(summary()).toEqual([]);
    writer.observe('c-7', [...stored, { role: 'user', content: 'And objects?' }]);
    await settle();
    expect(summary()).toEqual([[2, ['And objects?:done']]]);
  });

  it('writes nothing more to a forgotten conversation, once the write already sent is answered', async () => {
    const { writer, held, summary, store } = harness();
    store({ kind: 'hold' });
    writer.observe('c-1', [prompt]);
    writer.flush('c-1', [prompt, system('waiting')]);
    let forgotten = false;
    void writer.forget('c-1').then(() => (forgotten = true));
    await settle();
    expect(forgotten).toBe(false);
    held[0].answer();
    await settle();
    expect(forgotten).toBe(true);
    writer.observe('c-1', [prompt, system('waiting'), system('more')]);
    await vi.advanceTimersByTimeAsync(RETRY_MS + CHECKPOINT_MS);
    expect(summary()).toEqual([[0, ['Explain closures:done']]]);
  });
});

describe('a conversation loaded only from some position on', () => {
  const loaded = [prompt, finished('Closures keep their scope.')];
  it.each([
    {
      what: 'a prompt after the loaded tail',
      act: (writer: HistoryWriter) => writer.observe('c-1', [...loaded, { role: 'user', content: 'More' }], 900),
      summary: [[902, ['More:done']]],
    },
    {
      what: 'earlier messages read later, then a change at the end',
      act: (writer: HistoryWriter) => {
        const earlier: ConversationMessage[] = [{ role: 'user', content: 'Before' }, finished('Earlier reply')];
        writer.adoptEarlier('c-1', earlier, 898);
        writer.observe('c-1', [...earlier, prompt, finished('Closures keep their scope!')], 898);
      },
      summary: [[901, ['Closures keep their scope!:done']]],
    },
    {
      what: 'a reply going on after the conversation was left',
      act: (writer: HistoryWriter) => {
        writer.observe('c-1', loaded, 900);
        writer.observe('c-2', []);
        writer.write('c-1', [...loaded, streaming('Going'), system('Request stopped by user.')].map((message) => (message.streaming ? finished('Going', 'stopped') : message)));
      },
      // Left, it has no ledger any more: its loaded part is written again, at its own positions.
      summary: [[900, ['Explain closures:done', 'Closures keep their scope.:done', 'Going:stopped', 'Request stopped by user.:done']]],
    },
    {
      what: 'leaving it with a reply still streaming',
      act: (writer: HistoryWriter) => writer.flush('c-1', [...loaded, streaming('Half')], 900),
      summary: [[902, ['Half:partial']]],
    },
  ])('$what is written at absolute positions', async ({ act, summary }) => {
    const store = harness();
    store.writer.adopt('c-1', loaded, 900);
    act(store.writer);
    await settle();
    expect(store.summary()).toEqual(summary);
  });
});
