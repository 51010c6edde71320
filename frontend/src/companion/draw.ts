// Draws one frame of the companion on its 200 × 120 canvas.
import { type CompanionState, moodColour, sparkles, spriteLines } from './companion_state';

const lineHeight = 16.8;

export function drawCompanion(context: CanvasRenderingContext2D, state: CompanionState, tick: number): void {
  const { width, height } = context.canvas;
  context.clearRect(0, 0, width, height);
  const lines = spriteLines(state.species, state.eye, tick);
  context.font = '14px monospace';
  context.textBaseline = 'top';
  context.fillStyle = moodColour(state.mood);
  const top = (height - lines.length * lineHeight) / 2;
  lines.forEach((line, index) => {
    const lineWidth = context.measureText(line).width;
    context.fillText(line, (width - lineWidth) / 2, top + index * lineHeight);
  });
  if (state.shiny) {
    context.fillStyle = '#fde68a';
    for (const sparkle of sparkles(tick)) {
      context.beginPath();
      context.arc(sparkle.x, sparkle.y, Math.max(sparkle.radius, 0), 0, Math.PI * 2);
      context.fill();
    }
  }
}
