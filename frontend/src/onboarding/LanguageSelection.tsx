// The second screen of a first start: the user picks the interface language from a grid. The
// screen fits the window: when it is short the grid gives up height and scrolls, so the heading
// and the Continue button always show.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { findLanguage } from '../i18n/languages';
import { continueLabel } from './continueLabels';
import { matchLanguages } from './languageSearch';

interface Props {
  appVersion: string;
  onConfirm: (code: string) => void;
}

export function LanguageSelection({ appVersion, onConfirm }: Props) {
  const { t, i18n } = useTranslation();
  // A card takes its language's direction, so its own start and end differ from card to card;
  // the ✓ badge sits at the end of the page's lines instead, the same corner on every card.
  const badgeSide = i18n.dir() === 'rtl' ? 'left-1.5' : 'right-1.5';
  const [query, setQuery] = useState('');
  const [chosen, setChosen] = useState<string | null>(null);
  const listed = matchLanguages(query);
  const chosenLanguage = chosen ? findLanguage(chosen) : undefined;

  return (
    <div className="flex h-full justify-center overflow-y-auto bg-night-violet px-5 py-10 [@media(max-height:720px)]:py-4" data-screen="language">
      <div className="my-auto flex max-h-full w-full max-w-[48rem] flex-col items-center">
        <div
          aria-hidden="true"
          className="flex h-24 w-24 shrink-0 items-center justify-center rounded-full bg-pink-orange text-5xl shadow-[0_0_48px_-4px_rgba(236,72,153,0.7)]"
        >
          🌐
        </div>
        <h1 className="mt-6 text-center text-3xl font-extrabold text-white [@media(max-height:720px)]:mt-3">{t('languageSelector.title')}</h1>
        <p className="mt-2 text-center text-sm text-slate-300">{t('languageSelector.subtitle')}</p>

        <label className="relative mt-7 block w-full max-w-md shrink-0 [@media(max-height:720px)]:mt-4">
          <span aria-hidden="true" className="pointer-events-none absolute inset-y-0 start-3.5 flex items-center text-sm">
            🔍
          </span>
          <input
            type="search"
            autoFocus
            value={query}
            onChange={(event) => setQuery(event.target.value)}
            placeholder={t('languageSelector.search')}
            aria-label={t('languageSelector.search')}
            className="w-full rounded-xl border border-white/10 bg-white/5 py-2.5 pe-4 ps-10 text-sm text-white placeholder:text-slate-400 focus:border-pink-400/60 focus:outline-none focus:ring-2 focus:ring-pink-500/30"
          />
        </label>

        <div className="mt-6 max-h-[50vh] min-h-[7rem] w-full shrink overflow-y-auto rounded-2xl border border-white/5 bg-black/10 p-3 [@media(max-height:720px)]:mt-4">
          {listed.length === 0 ? (
            <p className="py-10 text-center text-sm text-slate-400">{t('languageSelector.noResults')}</p>
          ) : (
            <ul role="listbox" aria-label={t('languageSelector.title')} className="grid grid-cols-2 gap-3 sm:grid-cols-3 md:grid-cols-4">
              {listed.map((language) => {
                const selected = language.code === chosen;
                return (
                  <li key={language.code} role="presentation">
                    <button
                      type="button"
                      role="option"
                      aria-selected={selected}
                      dir={language.direction}
                      lang={language.code}
                      data-code={language.code}
                      onClick={() => setChosen(language.code)}
                      className={`relative flex w-full flex-col items-center gap-1 rounded-xl border-2 px-3 py-3.5 text-center transition duration-150 hover:scale-[1.03] focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-pink-400/60 ${
                        selected
                          ? 'border-[#ec4899] bg-gradient-to-br from-pink-500/25 to-orange-500/10'
                          : 'border-transparent bg-white/[0.03] hover:bg-white/[0.07]'
                      }`}
                    >
                      <span aria-hidden="true" className="text-3xl leading-none">
                        {language.flag}
                      </span>
                      <span className="text-sm font-bold text-white">{language.nativeName}</span>
                      <span className="text-[10px] uppercase tracking-wide text-slate-400">{language.englishName}</span>
                      {selected && (
                        <span
                          aria-hidden="true"
                          data-testid="chosen-badge"
                          className={`absolute ${badgeSide} top-1.5 flex h-5 w-5 items-center justify-center rounded-full bg-[#ec4899] text-[11px] font-bold text-white`}
                        >
                          ✓
                        </span>
                      )}
                    </button>
                  </li>
                );
              })}
            </ul>
          )}
        </div>

        <button
          type="button"
          disabled={!chosenLanguage}
          onClick={() => chosenLanguage && onConfirm(chosenLanguage.code)}
          className={`mt-7 w-full max-w-sm shrink-0 px-6 py-3 text-base [@media(max-height:720px)]:mt-4 ${
            chosenLanguage ? 'button-glow' : 'cursor-not-allowed rounded-xl bg-white/10 font-bold text-white opacity-40'
          }`}
        >
          {chosenLanguage
            ? `${chosenLanguage.flag} ${continueLabel(chosenLanguage.code)}`
            : t('languageSelector.selectPrompt')}
        </button>

        {appVersion && (
          <p dir="ltr" className="mt-6 shrink-0 text-xs text-slate-500 [@media(max-height:720px)]:mt-3">
            Nimbo Zorbi Coding v{appVersion}
          </p>
        )}
      </div>
    </div>
  );
}
