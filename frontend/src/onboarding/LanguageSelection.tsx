// The second screen of a first start: the user picks the interface language from a grid.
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
  const { t } = useTranslation();
  const [query, setQuery] = useState('');
  const [chosen, setChosen] = useState<string | null>(null);
  const listed = matchLanguages(query);
  const chosenLanguage = chosen ? findLanguage(chosen) : undefined;

  return (
    <div className="flex min-h-full justify-center overflow-y-auto bg-night-violet px-5 py-10" data-screen="language">
      <div className="flex w-full max-w-[48rem] flex-col items-center">
        <div
          aria-hidden="true"
          className="flex h-24 w-24 items-center justify-center rounded-full bg-pink-orange text-5xl shadow-[0_0_48px_-4px_rgba(236,72,153,0.7)]"
        >
          🌐
        </div>
        <h1 className="mt-6 text-center text-3xl font-extrabold text-white">{t('languageSelector.title')}</h1>
        <p className="mt-2 text-center text-sm text-slate-300">{t('languageSelector.subtitle')}</p>

        <label className="relative mt-7 block w-full max-w-md">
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

        <div className="mt-6 max-h-[50vh] w-full overflow-y-auto rounded-2xl border border-white/5 bg-black/10 p-3">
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
                          className="absolute end-1.5 top-1.5 flex h-5 w-5 items-center justify-center rounded-full bg-[#ec4899] text-[11px] font-bold text-white"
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
          className={`mt-7 w-full max-w-sm px-6 py-3 text-base ${
            chosenLanguage ? 'button-glow' : 'cursor-not-allowed rounded-xl bg-white/10 font-bold text-white opacity-40'
          }`}
        >
          {chosenLanguage
            ? `${chosenLanguage.flag} ${continueLabel(chosenLanguage.code)}`
            : t('languageSelector.selectPrompt')}
        </button>

        {appVersion && <p className="mt-6 text-xs text-slate-500">Nimbo Zorbi Coding v{appVersion}</p>}
      </div>
    </div>
  );
}
