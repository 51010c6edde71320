import { describe, expect, it } from 'vitest';
import sprites from './sprites.json';
import {
  frameIndex,
  initialState,
  levelLine,
  mergeUpdate,
  moodColour,
  nameLine,
  sparkles,
  spriteLines,
} from './companion_state';

describe('companion window state', () => {
  it('carries three four-line frames for all eighteen species, twelve columns once the eye is in', () => {
    expect(Object.keys(sprites)).toHaveLength(18);
    for (const [species, frames] of Object.entries(sprites)) {
      expect(frames, species).toHaveLength(3);
      for (let tick = 0; tick < 15; tick += 1) {
        for (const line of spriteLines(species, '@', tick)) expect([...line], `${species} ${line}`).toHaveLength(12);
      }
    }
  });

  it('steps through the fifteen-tick sequence', () => {
    const cycle = Array.from({ length: 15 }, (_, tick) => frameIndex(tick));
    expect(cycle).toEqual([0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 2, 0, 0, 0]);
    expect(frameIndex(19)).toBe(1);
    expect(frameIndex(15 * 1000 + 8)).toBe(2);
  });

  it('draws an unknown species as the cat and an empty eye as a middle dot', () => {
    expect(spriteLines('unicorn', '×', 0)).toEqual(spriteLines('cat', '×', 0));
    expect(spriteLines('cat', '', 0).join('')).toContain('·');
    expect(spriteLines('cat', '', 0).join('')).not.toContain('{E}');
  });

  it('colours by mood, with the idle colour for anything else', () => {
    const cases: [string, string][] = [
      ['happy', '#4ade80'],
      ['excited', '#facc15'],
      ['hungry', '#fb923c'],
      ['sad', '#94a3b8'],
      ['idle', '#a78bfa'],
      ['grumpy', '#a78bfa'],
      ['toString', '#a78bfa'],
    ];
    for (const [mood, colour] of cases) expect(moodColour(mood), mood).toBe(colour);
  });

  it('places five sparkles by their phase', () => {
    const [first, second] = sparkles(10);
    const phase = (10 * 0.3) % 6.28;
    expect(first.x).toBeCloseTo(100 + 70 * Math.cos(phase));
    expect(first.y).toBeCloseTo(60 + 36 * Math.sin(1.3 * phase));
    expect(first.radius).toBeCloseTo(2 + 1.5 * Math.sin(2 * phase));
    expect(second.x).toBeCloseTo(100 + 70 * Math.cos((10 * 0.3 + 1.7) % 6.28));
    expect(sparkles(0)).toHaveLength(5);
  });

  it('merges only well-typed keys of an update and words the two lines', () => {
    const merged = mergeUpdate(initialState, { species: 'owl', shiny: true, level: 3, xp: 'lots', mood: 7 });
    expect(merged).toEqual({ ...initialState, species: 'owl', shiny: true, level: 3 });
    expect(nameLine(merged)).toBe('owl');
    expect(nameLine(mergeUpdate(merged, { name: 'Hoot' }))).toBe('Hoot');
    expect(levelLine(merged)).toBe('Lv.3 · 0 XP');
    expect(mergeUpdate(initialState, null)).toBe(initialState);
  });
});
