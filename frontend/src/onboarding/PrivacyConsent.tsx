// The first screen of a first start: what leaves the machine, and the user's consent to it, in
// the language just chosen. The card fits the window: when it is short the explanation scrolls
// inside the card, so its heading and the button always show.
import { useState } from 'react';
import { Trans, useTranslation } from 'react-i18next';
import { PRIVACY_POLICY_URL } from '../config';

const POINTS = [
  {
    title: ['privacy.sentTitle', 'What data is sent'],
    detail: [
      'privacy.sentDetail',
      'Your chat messages, code snippets, and any files you attach. Your API key is used for authentication only.',
    ],
  },
  {
    title: ['privacy.receiversTitle', 'Who receives your data'],
    detail: [
      'privacy.receiversDetail',
      "Anthropic (Claude), OpenAI (GPT), and DeepSeek — routed automatically based on your request. Data is processed per each provider's privacy policy.",
    ],
  },
  {
    title: ['privacy.protectionTitle', 'How we protect you'],
    detail: [
      'privacy.protectionDetail',
      'All data is transmitted over HTTPS. We do not store your conversations on our servers. Chat history is stored locally on your device only.',
    ],
  },
] as const;

/** The paragraphs behind "Show full details": a bold label, then its text. */
const DETAILS = [
  {
    label: ['privacy.providersLabel', 'AI Providers:'],
    text: [
      'privacy.providersText',
      'Your messages are routed to Anthropic (anthropic.com), OpenAI (openai.com), and DeepSeek (deepseek.com) depending on task complexity. Each provider has its own data retention and privacy policies.',
    ],
  },
  {
    label: ['privacy.storageLabel', 'Local Storage:'],
    text: [
      'privacy.storageText',
      'Chat history, API keys, and preferences are stored locally on your device. No conversation data is stored on our servers.',
    ],
  },
  {
    label: ['privacy.analyticsLabel', 'Analytics:'],
    text: [
      'privacy.analyticsText',
      'Basic usage analytics (button clicks, feature usage) may be collected to improve the app. No message content is included in analytics.',
    ],
  },
] as const;

export function PrivacyConsent({ onAccept }: { onAccept: () => void }) {
  const { t } = useTranslation();
  const [detailsOpen, setDetailsOpen] = useState(false);

  return (
    <div className="flex h-full justify-center overflow-y-auto bg-slate-night p-6 [@media(max-height:720px)]:p-4" data-screen="privacy">
      <section
        aria-labelledby="privacy-heading"
        className="my-auto flex max-h-full w-full max-w-[32rem] animate-rise-in flex-col rounded-2xl border border-[#334155] bg-[#1e293b] p-7 shadow-[0_25px_60px_-12px_rgba(0,0,0,0.6)] [@media(max-height:720px)]:p-5"
      >
        <div className="flex shrink-0 items-center gap-4">
          <div
            aria-hidden="true"
            className="flex h-12 w-12 shrink-0 items-center justify-center rounded-xl bg-indigo text-2xl shadow-lg shadow-indigo-900/40"
          >
            🛡️
          </div>
          <div>
            <h1 id="privacy-heading" className="text-xl font-extrabold text-white">
              {t('privacy.title', { defaultValue: 'Your Privacy Matters' })}
            </h1>
            <p className="text-sm text-slate-400">{t('privacy.subtitle', { defaultValue: 'Before you start using Nimbo Zorbi Coding' })}</p>
          </div>
        </div>

        <div data-testid="privacy-explanation" className="-me-2 mt-5 min-h-[6rem] shrink overflow-y-auto pe-2">
          <p className="rounded-xl border border-indigo-500/30 bg-indigo-500/10 p-4 text-sm leading-relaxed text-slate-200">
            <Trans
              i18nKey="privacy.intro"
              defaults="Nimbo Zorbi Coding sends your <strong>chat messages and attached files</strong> to third-party AI providers to generate responses. This is required for the app to function."
              components={{ strong: <strong className="text-white" /> }}
            />
          </p>

          <ol className="mt-5 space-y-3.5">
            {POINTS.map((point, index) => (
              <li key={point.title[0]} className="flex gap-3">
                <span className="w-5 shrink-0 font-extrabold text-indigo-400">{index + 1}.</span>
                <div>
                  <p className="text-sm font-bold text-slate-100">{t(point.title[0], { defaultValue: point.title[1] })}</p>
                  <p className="text-xs leading-relaxed text-slate-400">{t(point.detail[0], { defaultValue: point.detail[1] })}</p>
                </div>
              </li>
            ))}
          </ol>

          <button
            type="button"
            className="mt-4 text-xs font-semibold text-indigo-300 hover:text-indigo-200"
            aria-expanded={detailsOpen}
            onClick={() => setDetailsOpen((open) => !open)}
          >
            {detailsOpen ? '▲ ' : '▼ '}
            {detailsOpen
              ? t('privacy.hideDetails', { defaultValue: 'Hide details' })
              : t('privacy.showDetails', { defaultValue: 'Show full details' })}
          </button>

          {detailsOpen && (
            <div className="mt-3 space-y-2.5 rounded-xl bg-[#0f172a] p-4 text-xs leading-relaxed text-slate-300">
              {DETAILS.map((detail) => (
                <p key={detail.label[0]}>
                  <strong className="text-slate-100">{t(detail.label[0], { defaultValue: detail.label[1] })}</strong>{' '}
                  {t(detail.text[0], { defaultValue: detail.text[1] })}
                </p>
              ))}
              <p>
                <strong className="text-slate-100">{t('privacy.rightsLabel', { defaultValue: 'Your Rights:' })}</strong>{' '}
                {t('privacy.rightsText', {
                  defaultValue: 'You can delete all local data at any time by removing the app. Review our full privacy policy at:',
                })}{' '}
                <a
                  dir="ltr"
                  href={PRIVACY_POLICY_URL}
                  target="_blank"
                  rel="noopener noreferrer"
                  className="text-indigo-300 underline underline-offset-2"
                >
                  {PRIVACY_POLICY_URL} ↗
                </a>
              </p>
            </div>
          )}
        </div>

        <button
          type="button"
          onClick={onAccept}
          className="mt-6 w-full shrink-0 rounded-xl bg-indigo py-3 text-sm font-bold text-white shadow-lg shadow-indigo-900/50 transition hover:brightness-110 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-indigo-300"
        >
          {t('privacy.accept', { defaultValue: 'I Understand — Continue' })}
        </button>
        <p className="mt-3 shrink-0 text-center text-[11px] leading-snug text-muted-foreground">
          {t('privacy.consent', {
            defaultValue: 'By continuing, you consent to sending your messages to AI providers as described above.',
          })}
        </p>
      </section>
    </div>
  );
}
