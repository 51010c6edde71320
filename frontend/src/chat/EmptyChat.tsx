// What the message list shows before the first message: the companion, or a rocket.
import { useTranslation } from 'react-i18next';
import type { CompanionInfo } from '../commands';

export function EmptyChat({ companion }: { companion: CompanionInfo | null }) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-col items-center px-6 pt-[14vh] text-center">
      {companion?.sprite ? (
        // Text art reads left to right in every language: a right-to-left page would reorder it.
        <pre aria-hidden="true" dir="ltr" className="whitespace-pre font-mono text-[11px] leading-tight text-accent">
          {companion.sprite}
        </pre>
      ) : (
        <span aria-hidden="true" className="text-[42px] leading-none">
          🚀
        </span>
      )}
      <h2 className="mt-4 bg-gradient-to-r from-primary to-secondary bg-clip-text text-2xl font-extrabold text-transparent">
        {t('main.welcome')}
      </h2>
      <p className="mt-1.5 text-sm text-muted-foreground">{t('main.askAnything')}</p>
    </div>
  );
}
