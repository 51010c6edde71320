// The concierge's answer as the page reads it: a list of steps, each a title, an explanation and
// an action. Only a shell action carries a command, and the page only ever shows it. Other keys
// are ignored; an answer the dialog could not walk through is refused as a whole, so a step is
// never shown half-empty.

export type ConciergeAction = { type: 'shell'; command: string } | { type: string; command?: undefined };

export interface ConciergeStep {
  title: string;
  explanation: string;
  action: ConciergeAction;
}

export interface ConciergeAnswer {
  steps: ConciergeStep[];
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value);

function readAction(value: unknown, where: string): ConciergeAction {
  if (!isObject(value) || typeof value.type !== 'string') throw new Error(`${where} has no action type`);
  if (value.type !== 'shell') return { type: value.type };
  if (typeof value.command !== 'string') throw new Error(`${where} is a shell action without a command`);
  return { type: 'shell', command: value.command };
}

function readStep(value: unknown, index: number): ConciergeStep {
  const where = `setup-concierge step ${index + 1}`;
  if (!isObject(value)) throw new Error(`${where} is not an object`);
  if (typeof value.title !== 'string') throw new Error(`${where} has no title`);
  if (typeof value.explanation !== 'string') throw new Error(`${where} has no explanation`);
  return { title: value.title, explanation: value.explanation, action: readAction(value.action, where) };
}

/** The steps of a decoded reply; throws an Error saying what is missing. */
export function readConciergeAnswer(value: unknown): ConciergeAnswer {
  if (!isObject(value) || !Array.isArray(value.steps)) throw new Error('setup-concierge answer has no list of steps');
  return { steps: value.steps.map(readStep) };
}
