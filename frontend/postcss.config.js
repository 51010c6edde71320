import autoprefixer from 'autoprefixer';
import tailwindcss from 'tailwindcss';
import proseWithoutOptOut from './scripts/proseWithoutOptOut.js';

export default { plugins: [tailwindcss(), proseWithoutOptOut(), autoprefixer()] };
