// The small button at the end of the settings drawer that opens the debug log viewer.
import { useTranslation } from 'react-i18next';

export function DebugLogButton({ onOpen }: { onOpen: () => void }) {
  const { t } = useTranslation();
  return (
    <div className="flex items-start">
      <button type="button" onClick={onOpen} className="header-button text-muted-foreground">
        🔍 {t('settings.debugLogs')}
      </button>
    </div>
  );
}
