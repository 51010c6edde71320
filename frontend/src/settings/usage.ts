// What the page shows of the relay credits a query answer reported. The relay counts credits (a
// pack of 100 credits is bought, each reply uses some), not money, so they are written as a plain
// number in the page's language, the same in the header and in the usage panel.
import type { TFunction } from 'i18next';
import { CREDITS_TOTAL } from '../config';

export const LOW_CREDITS_BELOW = 10;

/** Credits are shown to a hundredth at most. */
const SHOWN_DECIMALS = 2;

export interface UsageView {
  /** The credits used, remaining and started with, each written by `formatCredits`. */
  used: string;
  total: string;
  remaining: string;
  /** Width of the bar's fill, in per cent of the bar. */
  fillPercent: number;
  low: boolean;
  barGradient: string;
}

/** A number as an exact decimal: whole units of 10^-scale. */
interface Decimal {
  units: bigint;
  scale: number;
}

/** The decimal a number prints as (the shortest text that reads back as it), taken digit for digit. */
function decimalOf(value: number): Decimal {
  const [mantissa, exponent = '0'] = String(value).toLowerCase().split('e');
  const negative = mantissa.startsWith('-');
  const [whole, fraction = ''] = mantissa.replace('-', '').split('.');
  let units = BigInt(whole + fraction);
  let scale = fraction.length - Number(exponent);
  if (scale < 0) {
    units *= BigInt(10) ** BigInt(-scale);
    scale = 0;
  }
  return { units: negative ? -units : units, scale };
}

function decimalText({ units, scale }: Decimal): string {
  const sign = units < BigInt(0) ? '-' : '';
  const digits = (units < BigInt(0) ? -units : units).toString().padStart(scale + 1, '0');
  const whole = digits.slice(0, digits.length - scale);
  const fraction = digits.slice(digits.length - scale).replace(/0+$/, '');
  return sign + whole + (fraction === '' ? '' : `.${fraction}`);
}

/**
 * `minuend - subtrahend` worked in decimal on the digits both numbers print as, so 100 - 73.21
 * reads "26.79" and not the binary result's 26.790000000000006. Nothing is rounded.
 */
export function decimalDifference(minuend: number, subtrahend: number): string {
  if (!Number.isFinite(minuend) || !Number.isFinite(subtrahend)) return String(minuend - subtrahend);
  const a = decimalOf(minuend);
  const b = decimalOf(subtrahend);
  const scale = Math.max(a.scale, b.scale);
  const widen = ({ units, scale: own }: Decimal) => units * BigInt(10) ** BigInt(scale - own);
  return decimalText({ units: widen(a) - widen(b), scale });
}

/**
 * `value` rounded to a hundredth on the digits it prints as, halves away from zero (as the number
 * formatter rounds), so 1.005 gives 1.01 although its binary value lies a little below.
 */
export function roundedCredits(value: number): number {
  if (!Number.isFinite(value)) return value;
  const { units, scale } = decimalOf(value);
  if (scale <= SHOWN_DECIMALS) return value;
  const step = BigInt(10) ** BigInt(scale - SHOWN_DECIMALS);
  const magnitude = units < BigInt(0) ? -units : units;
  const rounded = (magnitude + step / BigInt(2)) / step;
  return Number(decimalText({ units: units < BigInt(0) ? -rounded : rounded, scale: SHOWN_DECIMALS }));
}

/** A count of credits as the language writes numbers: grouped, to a hundredth, no trailing zeros. */
export function formatCredits(value: number, language: string): string {
  let format: Intl.NumberFormat;
  try {
    format = new Intl.NumberFormat(language, { maximumFractionDigits: SHOWN_DECIMALS });
  } catch {
    format = new Intl.NumberFormat('en', { maximumFractionDigits: SHOWN_DECIMALS });
  }
  // Negative zero would print as "-0".
  return format.format(roundedCredits(value) + 0);
}

export function usageView(remaining: number, language: string): UsageView {
  const low = remaining < LOW_CREDITS_BELOW;
  // Used is worked from the remaining figure as shown, so the two always add up to the total.
  const shown = roundedCredits(remaining);
  return {
    used: formatCredits(Number(decimalDifference(CREDITS_TOTAL, shown)), language),
    total: formatCredits(CREDITS_TOTAL, language),
    remaining: formatCredits(shown, language),
    fillPercent: Math.min(100, Math.max(0, remaining)),
    low,
    barGradient: low ? 'linear-gradient(90deg, #ef4444, #f97316)' : 'linear-gradient(90deg, #ec4899, #8b5cf6)',
  };
}

/** The one wording of the remaining credits, in the header bar and in the usage panel alike. */
export function creditsLeftText(t: TFunction, remaining: number, language: string): string {
  return t('usage.creditsLeft', { amount: formatCredits(remaining, language), defaultValue: 'Credits left: {{amount}}' });
}
