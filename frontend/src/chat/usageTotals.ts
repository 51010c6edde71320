// A conversation's totals from its replies, and the one line that tells them (the share dialog,
// the history's rows). A total is known only when some reply reported it.
import type { TFunction } from 'i18next';
import type { ConversationMessage, UsageTotals } from '../domain';

export function totalsOf(messages: readonly ConversationMessage[]): UsageTotals {
  const totals: UsageTotals = {};
  for (const message of messages) {
    if (message.role !== 'assistant') continue;
    if (message.inputTokens !== undefined) totals.inputTokens = (totals.inputTokens ?? 0) + message.inputTokens;
    if (message.outputTokens !== undefined) totals.outputTokens = (totals.outputTokens ?? 0) + message.outputTokens;
    if (message.cost !== undefined) totals.cost = (totals.cost ?? 0) + message.cost;
  }
  return totals;
}

/** "1,204 in · 3,410 out · $0.0123", or null when nothing is known. */
export function totalsLine(t: TFunction, totals: UsageTotals | null | undefined, language: string): string | null {
  if (!totals) return null;
  const number = (value: number, digits = 0) => value.toLocaleString(language, { maximumFractionDigits: digits });
  const parts: string[] = [];
  if (totals.inputTokens !== undefined || totals.outputTokens !== undefined) {
    parts.push(t('reply.tokens', { input: number(totals.inputTokens ?? 0), output: number(totals.outputTokens ?? 0) }));
  }
  if (totals.cost !== undefined) parts.push(t('reply.cost', { cost: number(totals.cost, 4) }));
  return parts.length === 0 ? null : parts.join(' · ');
}
