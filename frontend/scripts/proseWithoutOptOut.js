// The typography styles let a part of a reply opt out of them with a `not-prose` class: every one
// of their rules ends in a check that no ancestor carries it. The page never opts out, and WebKit
// pays for that ancestor walk on every element of every reply each time styles are worked out,
// which made styling a long conversation cost about twice what it otherwise does. The check adds
// nothing to a rule's weight, so taking it out changes no rule's standing, only the cost.
const OPT_OUT = ':not(:where([class~="not-prose"],[class~="not-prose"] *))';

/** A PostCSS step, run after Tailwind: drops the opt-out check from every selector that has it. */
export default function proseWithoutOptOut() {
  return {
    postcssPlugin: 'prose-without-opt-out',
    Rule(rule) {
      if (rule.selector.includes(OPT_OUT)) rule.selector = rule.selector.split(OPT_OUT).join('');
    },
  };
}
proseWithoutOptOut.postcss = true;
