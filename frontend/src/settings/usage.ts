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

export function usageView(remaining: number): UsageView {
  const low = remaining < LOW_CREDITS_BELOW;
  return {
    used: decimalDifference(CREDITS_TOTAL, remaining),
    total: String(CREDITS_TOTAL),
    remaining: String(remaining),
    fillPercent: Math.min(100, Math.max(0, remaining)),
    low,
    barGradient: low ? 'linear-gradient(90deg, #ef4444, #f97316)' : 'linear-gradient(90deg, #ec4899, #8b5cf6)',
  };
}
