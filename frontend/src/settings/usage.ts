// What the usage panel draws for the relay credits a query answer reported.
import { CREDITS_TOTAL } from '../config';

export const LOW_CREDITS_BELOW = 10;

export interface UsageView {
  used: string;
  total: string;
  remaining: string;
  /** Width of the bar's fill, in per cent of the bar. */
  fillPercent: number;
  low: boolean;
  barGradient: string;
}

export function usageView(remaining: number): UsageView {
  const low = remaining < LOW_CREDITS_BELOW;
  return {
    used: String(CREDITS_TOTAL - remaining),
    total: String(CREDITS_TOTAL),
    remaining: String(remaining),
    fillPercent: Math.min(100, Math.max(0, remaining)),
    low,
    barGradient: low ? 'linear-gradient(90deg, #ef4444, #f97316)' : 'linear-gradient(90deg, #ec4899, #8b5cf6)',
  };
}
