// The screen every start opens on; it also takes a relay key when none is saved yet.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { keyPortalUrl } from '../config';

interface Props {
  /** True while no relay key is saved: the key field and the trial link show. */
  askForKey: boolean;
  onSaveKey: (key: string) => void;
  onStart: () => void;
}

export function WelcomeScreen({ askForKey, onSaveKey, onStart }: Props) {
  const { t } = useTranslation();
  const [typed, setTyped] = useState('');

  /** A key in the field is saved as Enter saves it, so Start Chatting never drops it. */
  const saveTyped = () => {
    const key = typed.trim();
    if (askForKey && key !== '') onSaveKey(key);
  };

  const notes = [
    ['🔒', t('welcome.encrypted')],
    ['⚡', t('welcome.smartRouting')],
    ['🌍', t('welcome.multiLanguage')],
  ];

  return (
    // The screen scrolls itself and centres its column only while it fits, so a short window
    // shows it from the top.
    <div className="flex h-full justify-center overflow-y-auto bg-night-violet px-6 py-10 [@media(max-height:720px)]:py-6" data-screen="welcome">
      <div className="my-auto flex w-full max-w-xl flex-col items-center text-center">
        <span aria-hidden="true" className="text-[60px] leading-none">
          🚀
        </span>
        <h1 className="mt-5 bg-gradient-to-r from-primary to-secondary bg-clip-text pb-1 text-5xl font-extrabold tracking-tight text-transparent">
          {t('welcome.title')}
        </h1>
        <p className="mt-3 max-w-md text-base text-slate-300">{t('welcome.subtitle')}</p>

        {askForKey && (
          <input
            type="password"
            autoComplete="off"
            spellCheck={false}
            value={typed}
            onChange={(event) => setTyped(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === 'Enter') saveTyped();
            }}
            placeholder={t('welcome.enterApiKey')}
            aria-label={t('welcome.enterApiKey')}
            className="mt-8 w-full max-w-sm rounded-xl border border-white/10 bg-white/5 px-4 py-3 text-center font-mono text-sm text-white placeholder:font-sans placeholder:text-slate-400 focus:border-pink-400/60 focus:outline-none focus:ring-2 focus:ring-pink-500/30"
          />
        )}

        <button
          type="button"
          onClick={() => {
            saveTyped();
            onStart();
          }}
          className={`button-glow ${askForKey ? 'mt-4' : 'mt-8'} px-10 py-3 text-base`}
        >
          {t('welcome.startChatting')}
        </button>

        <ul className="mt-8 flex flex-wrap justify-center gap-x-6 gap-y-2 text-xs text-slate-400">
          {notes.map(([sign, text]) => (
            <li key={sign}>
              {/* Isolated, so an untranslated note keeps its word order in a right-to-left language. */}
              {sign} <bdi>{text}</bdi>
            </li>
          ))}
        </ul>

        {askForKey && (
          <p className="mt-8 text-sm text-slate-400">
            {t('welcome.noKey')}{' '}
            <a
              href={keyPortalUrl()}
              target="_blank"
              rel="noopener noreferrer"
              className="font-semibold text-pink-400 hover:text-pink-300 hover:underline"
            >
              {t('welcome.getFreeTrialLink')}
            </a>
          </p>
        )}
      </div>
    </div>
  );
}
