// A fenced code block: a header with the language and Copy and Save buttons, and the code coloured by a
// highlighter whose grammars arrive on demand, one per language actually shown. The button is
// always there (quiet until pointed at or focused), so keyboard and touch users find it too. Save
// hands the code to the web view's downloads as snippet.<extension of its language>. Code runs
// left to right in any language; the buttons' labels take their own direction.
import { memo, useEffect, useRef, useState, type CSSProperties } from 'react';
import { useTranslation } from 'react-i18next';
import SyntaxHighlighter from 'react-syntax-highlighter/dist/esm/prism-async-light';
import theme from 'react-syntax-highlighter/dist/esm/styles/prism/vsc-dark-plus';
import { saveFile } from '../share/saveFile';
import { highlighterLanguage } from './highlightLanguage';
import { rowReusingRenderer } from './reusedRows';
import { snippetName } from './snippetName';

export const COPIED_FOR_MS = 2000;

const HEADER_BUTTON =
  'rounded bg-[#3f3f46]/70 px-2 py-0.5 text-[11px] text-[#a1a1aa] transition-colors hover:bg-[#52525b] hover:text-white focus-visible:bg-[#52525b] focus-visible:text-white focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring group-hover:text-[#d4d4d8]';

/** A word of a header button, and "✓ word" once it has done its work. */
function Confirmable({ done, label, doneLabel }: { done: boolean; label: string; doneLabel: string }) {
  return done ? (
    <>
      <span aria-hidden="true">✓ </span>
      <bdi>{doneLabel}</bdi>
    </>
  ) : (
    <bdi>{label}</bdi>
  );
}

/** True for a moment after `confirm` is called. */
function useBriefConfirmation(): [boolean, () => void] {
  const [done, setDone] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>();
  useEffect(() => () => clearTimeout(timer.current), []);
  const confirm = () => {
    setDone(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setDone(false), COPIED_FOR_MS);
  };
  return [done, confirm];
}

const BLOCK_STYLE: CSSProperties = { margin: 0, borderRadius: 0, fontSize: '0.8rem' };

function codeStyle(language: string): CSSProperties {
  return {
    ...theme['code[class*="language-"]'],
    ...theme[`code[class*="language-${language}"]`],
    fontSize: 'inherit',
  };
}

export const CodeBlock = memo(function CodeBlock({ language, value }: { language: string; value: string }) {
  const { t } = useTranslation();
  const [copied, confirmCopied] = useBriefConfirmation();
  const [saved, confirmSaved] = useBriefConfirmation();
  const [renderer] = useState(rowReusingRenderer);
  const grammar = highlighterLanguage(language || 'text');

  const copy = () => {
    void navigator.clipboard?.writeText(value).then(
      confirmCopied,
      () => {
        // Nothing was copied, so the button keeps saying Copy.
      },
    );
  };

  const save = () => {
    saveFile({ name: snippetName(language), content: value, type: 'text/plain' });
    confirmSaved();
  };

  return (
    <div dir="ltr" className="code-block group my-2 overflow-hidden rounded-lg border border-white/5" data-language={language || 'text'}>
      <div className="flex items-center justify-between bg-[#27272a] px-3 py-1 text-xs text-[#a1a1aa]">
        <span className="font-mono">{language || 'text'}</span>
        <span className="flex gap-1.5">
          <button type="button" onClick={copy} aria-live="polite" className={HEADER_BUTTON}>
            <Confirmable done={copied} label={t('render.copyCode', { defaultValue: 'Copy' })} doneLabel={t('render.codeCopied', { defaultValue: 'Copied' })} />
          </button>
          <button type="button" onClick={save} aria-live="polite" title={snippetName(language)} className={HEADER_BUTTON}>
            <Confirmable done={saved} label={t('render.saveCode')} doneLabel={t('render.codeSaved')} />
          </button>
        </span>
      </div>
      {/* Rows stay unwrapped, as the highlighter draws them without a renderer of its own. */}
      <SyntaxHighlighter
        language={grammar}
        style={theme}
        customStyle={BLOCK_STYLE}
        codeTagProps={{ style: codeStyle(grammar) }}
        renderer={renderer}
        wrapLines={false}
      >
        {value}
      </SyntaxHighlighter>
    </div>
  );
});

/** Code inside running text, or a fenced block that named no language. */
export function InlineCode({ children }: { children: React.ReactNode }) {
  return <code dir="ltr" className="inline-code rounded bg-[#27272a] px-1.5 py-0.5 text-[0.85em] text-[#f9a8d4]">{children}</code>;
}
