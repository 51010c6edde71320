// The companion window's page: the creature animated on a canvas, its name and level below.
// The core sends "companion:update" with the user's own companion once the window is open.
import './companion.css';
import { onCompanionUpdate } from './commands';
import { drawCompanion } from './companion/draw';
import { initialState, levelLine, mergeUpdate, nameLine } from './companion/companion_state';

const canvas = document.getElementById('companion-canvas');
const nameElement = document.getElementById('companion-name');
const levelElement = document.getElementById('companion-level');
const context = canvas instanceof HTMLCanvasElement ? canvas.getContext('2d') : null;

let state = initialState;
let tick = 0;

function redraw(): void {
  if (context) drawCompanion(context, state, tick);
}

redraw();
window.setInterval(() => {
  tick += 1;
  redraw();
}, 500);

void onCompanionUpdate((payload) => {
  state = mergeUpdate(state, payload);
  if (nameElement) nameElement.textContent = nameLine(state);
  if (levelElement) levelElement.textContent = levelLine(state);
  redraw();
});
