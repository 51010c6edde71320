// Arrows that mean "onwards" or "back" point the way lines run: right in a left-to-right
// language, left in a right-to-left one.
export type Direction = 'ltr' | 'rtl';

export const forwardArrow = (direction: Direction | string) => (direction === 'rtl' ? '←' : '→');
export const backArrow = (direction: Direction | string) => (direction === 'rtl' ? '→' : '←');
