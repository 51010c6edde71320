// Between the list and the composer while a request runs: what it is doing, for how long, and
// reassurance when it takes a while. A screen reader is told once when the reply is complete (or
// has failed), through a polite region of its own: the ticking clock and the streamed tokens are
// never read out.
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { RequestPhase } from '../domain';

export const TICK_MS = 500;

/** Whole seconds as "42s" below a minute, else "2m 5s". */
export function formatElapsed(milliseconds: number): string {
  const seconds = Math.max(0, Math.floor(milliseconds / 1000));
  return seconds < 60 ? `${seconds}s` : `${Math.floor(seconds / 60)}m ${seconds % 60}s`;
}

/** The reassurance line for a wait of this long, as a text key and its English text. */
export function patienceHint(milliseconds: number): [string, string] | null {
  if (milliseconds >= 60_000) return ['streaming.longWait', 'Complex tasks can take a minute or more…'];
  if (milliseconds >= 30_000) return ['streaming.stillWorking', 'Still working on it…'];
  if (milliseconds >= 15_000) return ['streaming.takeMoment', 'This may take a moment…'];
  return null;
}

/**
 * The polite region that tells how the last request ended. It stays in the page between requests,
 * so the words are added to a region the screen reader already knows, and keeps them until the
 * next request begins.
 */
function ReplyAnnouncer({ phase }: { phase: RequestPhase }) {
  const { t } = useTranslation();
  const [ending, setEnding] = useState<'done' | 'error' | null>(null);

  useEffect(() => {
    if (phase === 'done' || phase === 'error') setEnding(phase);
    else if (phase !== 'idle') setEnding(null);
  }, [phase]);

  let words = '';
  if (ending === 'done') words = t('streaming.replyComplete', { defaultValue: 'The reply is complete.' });
  else if (ending === 'error') words = t('streaming.replyFailed', { defaultValue: 'The request failed. The reason is shown in the chat.' });
  return (
    <div data-testid="reply-announcer" role="status" aria-live="polite" aria-atomic="true" className="sr-only">
      {words}
    </div>
  );
}

/** `notice`: what the back end says while it waits (a retry after a rate limit), shown as the status. */
export function StreamingIndicator(props: { phase: RequestPhase; startTime: number; notice?: string | null }) {
  return (
    <>
      <ReplyAnnouncer phase={props.phase} />
      <PhaseLine {...props} />
    </>
  );
}

function PhaseLine({ phase, startTime, notice = null }: { phase: RequestPhase; startTime: number; notice?: string | null }) {
  const { t } = useTranslation();
  const running = phase === 'thinking' || phase === 'generating';
  const [now, setNow] = useState(() => Date.now());

  useEffect(() => {
    if (!running) return;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), TICK_MS);
    return () => clearInterval(timer);
  }, [running]);

  if (phase === 'idle') return null;
  const elapsed = Math.max(0, now - startTime);
  const dots = '.'.repeat(Math.floor(elapsed / TICK_MS) % 4);
  const hint = running ? patienceHint(elapsed) : null;
  const label = {
    thinking: t('main.thinking'),
    generating: t('streaming.generating'),
    done: t('streaming.done'),
    // The error itself is in the list; here only its heading, without the empty placeholder.
    error: t('status.error', { error: '' }).replace(/[\s:：]+$/, ''),
  }[phase];

  return (
    <div data-testid="streaming-indicator" data-phase={phase} className="mx-auto w-full max-w-4xl shrink-0 px-5 pb-1 pt-2">
      <div className="flex items-center gap-2 text-sm">
        {running ? (
          <span aria-hidden="true" className="h-3.5 w-3.5 animate-spin rounded-full border-2 border-muted border-t-primary" />
        ) : (
          <span aria-hidden="true">{phase === 'done' ? '✅' : '❌'}</span>
        )}
        <span className={phase === 'error' ? 'text-red-300' : notice !== null && running ? 'text-amber-300' : 'text-muted-foreground'}>
          {notice !== null && running ? <bdi data-testid="stream-notice">{notice}</bdi> : label}
          {running && <span className="inline-block w-4 text-start">{dots}</span>}
        </span>
        {running && <span className="ms-auto font-mono text-xs tabular-nums text-muted-foreground">{formatElapsed(elapsed)}</span>}
      </div>
      {running && (
        <div className="mt-1.5 h-[2px] overflow-hidden rounded-full bg-muted">
          <div className="h-full w-2/5 animate-slide-bar rounded-full bg-primary" />
        </div>
      )}
      {hint && <p className="mt-1 text-xs italic text-muted-foreground">{t(hint[0], hint[1])}</p>}
    </div>
  );
}
