// A fenced code block: a header with the language and a Copy button shown on hover, and the code
// coloured by a highlighter whose grammars arrive on demand, one per language actually shown.
import { memo, useEffect, useRef, useState, type CSSProperties } from 'react';
import SyntaxHighlighter from 'react-syntax-highlighter/dist/esm/prism-async-light';
import theme from 'react-syntax-highlighter/dist/esm/styles/prism/vsc-dark-plus';
import { highlighterLanguage } from './highlightLanguage';

export const COPIED_FOR_MS = 2000;

const BLOCK_STYLE: CSSProperties = { margin: 0, borderRadius: 0, fontSize: '0.8rem' };

function codeStyle(language: string): CSSProperties {
  return {
    ...theme['code[class*="language-"]'],
    ...theme[`code[class*="language-${language}"]`],
    fontSize: 'inherit',
  };
}

export const CodeBlock = memo(function CodeBlock({ language, value }: { language: string; value: string }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>();
  useEffect(() => () => clearTimeout(timer.current), []);
  const grammar = highlighterLanguage(language || 'text');

  const copy = () => {
    void navigator.clipboard?.writeText(value).then(
      () => {
        setCopied(true);
        clearTimeout(timer.current);
        timer.current = setTimeout(() => setCopied(false), COPIED_FOR_MS);
      },
      () => {
        // Nothing was copied, so the button keeps saying Copy.
      },
    );
  };

  return (
    <div className="code-block group my-2 overflow-hidden rounded-lg border border-white/5" data-language={language || 'text'}>
      <div className="flex items-center justify-between bg-[#27272a] px-3 py-1 text-xs text-[#a1a1aa]">
        <span className="font-mono">{language || 'text'}</span>
        <button
          type="button"
          onClick={copy}
          className="rounded bg-[#3f3f46] px-2 py-0.5 text-[11px] text-[#d4d4d8] opacity-0 transition-opacity hover:brightness-125 focus-visible:opacity-100 group-hover:opacity-100"
        >
          {copied ? '✓ Copied' : 'Copy'}
        </button>
      </div>
      <SyntaxHighlighter language={grammar} style={theme} customStyle={BLOCK_STYLE} codeTagProps={{ style: codeStyle(grammar) }}>
        {value}
      </SyntaxHighlighter>
    </div>
  );
});

/** Code inside running text, or a fenced block that named no language. */
export function InlineCode({ children }: { children: React.ReactNode }) {
  return <code className="inline-code rounded bg-[#27272a] px-1.5 py-0.5 text-[0.85em] text-[#f9a8d4]">{children}</code>;
}
