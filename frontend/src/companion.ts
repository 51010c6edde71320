// The companion window's page. For now it draws a calm placeholder; the creature comes later.
import './companion.css';

function drawPlaceholder(canvas: HTMLCanvasElement): void {
  const context = canvas.getContext('2d');
  if (!context) return;
  const { width, height } = canvas;
  context.clearRect(0, 0, width, height);

  context.fillStyle = '#171a21';
  context.beginPath();
  context.roundRect(4, 4, width - 8, height - 8, 14);
  context.fill();

  // A round body with two eyes, in the accent colour.
  const centreX = width / 2;
  const centreY = height / 2 + 4;
  context.fillStyle = '#8b5cf6';
  context.beginPath();
  context.ellipse(centreX, centreY, 34, 28, 0, 0, Math.PI * 2);
  context.fill();

  context.fillStyle = '#e6e8ee';
  for (const offset of [-11, 11]) {
    context.beginPath();
    context.arc(centreX + offset, centreY - 4, 4, 0, Math.PI * 2);
    context.fill();
  }
}

const canvas = document.getElementById('companion-canvas');
if (canvas instanceof HTMLCanvasElement) drawPlaceholder(canvas);
