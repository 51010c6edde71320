import typography from '@tailwindcss/typography';

/** The palette lives in CSS variables (styles.css) as hue, saturation and lightness. */
const colour = (name) => `hsl(var(--${name}) / <alpha-value>)`;

/** @type {import('tailwindcss').Config} */
export default {
  content: ['./index.html', './src/**/*.{ts,tsx}'],
  theme: {
    extend: {
      colors: {
        border: colour('border'),
        input: colour('input'),
        ring: colour('ring'),
        background: colour('background'),
        foreground: colour('foreground'),
        primary: { DEFAULT: colour('primary'), foreground: colour('primary-foreground') },
        secondary: { DEFAULT: colour('secondary'), foreground: colour('secondary-foreground') },
        destructive: { DEFAULT: colour('destructive'), foreground: colour('destructive-foreground') },
        muted: { DEFAULT: colour('muted'), foreground: colour('muted-foreground') },
        accent: { DEFAULT: colour('accent'), foreground: colour('accent-foreground') },
        popover: { DEFAULT: colour('popover'), foreground: colour('popover-foreground') },
        card: { DEFAULT: colour('card'), foreground: colour('card-foreground') },
      },
      // Words in the brand pink take its lighter shade, which reads on the dark ground.
      textColor: {
        primary: { DEFAULT: colour('primary-text'), foreground: colour('primary-foreground') },
      },
      borderRadius: {
        lg: 'var(--radius)',
        md: 'calc(var(--radius) - 2px)',
        sm: 'calc(var(--radius) - 4px)',
      },
      fontFamily: {
        // Latin from Nunito; Chinese, Japanese and Korean from the families of --cjk-fonts
        // (styles.css), ordered by the page's language so each gets its own forms of the characters.
        sans: ['Nunito Variable', 'Nunito', 'Comic Neue', '-apple-system', 'BlinkMacSystemFont', 'var(--cjk-fonts)', 'sans-serif'],
        mono: ['JetBrains Mono', 'Fira Code', 'monospace'],
      },
      backgroundImage: {
        'night-violet': 'linear-gradient(135deg, #0f0a1e 0%, #1a1035 40%, #0d1b2a 100%)',
        'pink-orange': 'linear-gradient(90deg, #ec4899, #f97316)',
        'slate-night': 'linear-gradient(180deg, #0f172a, #1e293b)',
        indigo: 'linear-gradient(135deg, #6366f1, #4f46e5)',
      },
      keyframes: {
        'rise-in': {
          from: { opacity: '0', transform: 'translateY(10px)' },
          to: { opacity: '1', transform: 'translateY(0)' },
        },
        // The bar of the streaming indicator, travelling from its own width left of the track
        // to three and a half of its widths to the right.
        'slide-bar': {
          from: { transform: 'translateX(-100%)' },
          to: { transform: 'translateX(350%)' },
        },
      },
      animation: {
        'rise-in': 'rise-in 0.3s ease-out both',
        'slide-bar': 'slide-bar 1.5s ease-in-out infinite',
      },
    },
  },
  plugins: [typography],
  // The defaults that transforms, rings, shadows and filters read (about forty custom properties)
  // are given only to the elements that use those utilities, not to every element and its
  // ::before and ::after: WebKit computes custom properties per element, and a reply's markdown
  // makes many elements, so styling a long conversation cost several times what it does in Chromium.
  experimental: { optimizeUniversalDefaults: true },
};
