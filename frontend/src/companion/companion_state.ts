// What the companion window draws, and how an update from the core changes it.
import sprites from './sprites.json';

export interface CompanionState {
  species: string;
  eye: string;
  mood: string;
  shiny: boolean;
  name: string;
  level: number;
  xp: number;
}

export const initialState: CompanionState = {
  species: 'cat',
  eye: '·',
  mood: 'happy',
  shiny: false,
  name: '',
  level: 1,
  xp: 0,
};

// Mostly the resting frame, a blink at 4 and fidgets at 8 and 11 in every fifteen ticks.
const frameSequence = [0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 2, 0, 0, 0];

const spriteTable: Record<string, string[][]> = sprites;

export function frameIndex(tick: number): number {
  return frameSequence[((tick % 15) + 15) % 15];
}

// The four lines to draw; an unknown species draws the cat, a missing frame the first one.
export function spriteLines(species: string, eye: string, tick: number): string[] {
  const frames = spriteTable[species] ?? spriteTable.cat;
  const frame = frames[frameIndex(tick)] ?? frames[0];
  const glyph = eye === '' ? '·' : eye;
  return frame.map((line) => line.split('{E}').join(glyph));
}

const moodColours: Record<string, string> = {
  happy: '#4ade80',
  excited: '#facc15',
  hungry: '#fb923c',
  sad: '#94a3b8',
  idle: '#a78bfa',
};

export function moodColour(mood: string): string {
  return Object.prototype.hasOwnProperty.call(moodColours, mood) ? moodColours[mood] : moodColours.idle;
}

export interface Sparkle {
  x: number;
  y: number;
  radius: number;
}

// Five sparkles circling the sprite of a shiny companion.
export function sparkles(tick: number): Sparkle[] {
  return [0, 1, 2, 3, 4].map((index) => {
    const phase = (tick * 0.3 + index * 1.7) % 6.28;
    return {
      x: 100 + 70 * Math.cos(phase),
      y: 60 + 36 * Math.sin(1.3 * phase),
      radius: 2 + 1.5 * Math.sin(2 * phase),
    };
  });
}

// Takes the keys of an update that carry the right type; anything else is ignored.
export function mergeUpdate(state: CompanionState, payload: unknown): CompanionState {
  if (typeof payload !== 'object' || payload === null) return state;
  const update = payload as Record<string, unknown>;
  const next = { ...state };
  for (const key of ['species', 'eye', 'mood', 'name'] as const) {
    if (typeof update[key] === 'string') next[key] = update[key] as string;
  }
  if (typeof update.shiny === 'boolean') next.shiny = update.shiny;
  for (const key of ['level', 'xp'] as const) {
    if (typeof update[key] === 'number' && Number.isFinite(update[key])) next[key] = update[key] as number;
  }
  return next;
}

export function nameLine(state: CompanionState): string {
  return state.name !== '' ? state.name : state.species;
}

export function levelLine(state: CompanionState): string {
  return `Lv.${state.level} · ${state.xp} XP`;
}
