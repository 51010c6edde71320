// The settings drawer's history panel: every stored conversation saved as one JSON file, and a
// file brought in (the history's export, or one conversation shared as JSON). A line under the
// buttons says how it went.
import { useState, type ChangeEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { failureText } from '../bridge';
import { saveFile } from '../share/saveFile';
import { DownloadLine } from '../share/DownloadLine';
import { useDownloadOutcome } from '../share/useDownloadOutcome';
import { historyExportFile, importHistoryText, type ImportResult } from './historyTransfer';

interface Props {
  /** The history changed: an import added to it. */
  onImported: () => void;
}

type Outcome = { text: string; failed: boolean } | null;

/** The file's text, read the way every web view can (not all blobs answer text()). */
function textOf(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsText(file);
  });
}

export function HistoryFilesPanel({ onImported }: Props) {
  const { t } = useTranslation();
  const [outcome, setOutcome] = useState<Outcome>(null);
  const [busy, setBusy] = useState(false);
  // Whether the export's file was written, once the core tells it.
  const downloads = useDownloadOutcome();

  const resultText = (result: ImportResult): Outcome => {
    switch (result.kind) {
      case 'conversations': {
        const { imported, skipped, rejected } = result.outcome;
        const text = t('history.importedCounts', { imported, skipped, defaultValue: 'Imported {{imported}} chats, {{skipped}} already there' });
        const unreadable = rejected > 0 ? ` ${t('history.importedRejected', { rejected, defaultValue: '({{rejected}} could not be read)' })}` : '';
        // Nothing taken and something refused is a failed import, whatever the counts say.
        return { text: text + unreadable, failed: imported === 0 && rejected > 0 };
      }
      case 'conversation':
        return { text: t('history.importedConversation', { defaultValue: 'Imported the conversation as a new chat' }), failed: false };
      case 'notJson':
        return { text: t('history.importNotJson', { defaultValue: 'This file is not JSON, so nothing was imported.' }), failed: true };
      case 'neither':
        return {
          text: t('history.importNeither', { defaultValue: 'This file holds neither saved chats nor a shared conversation, so nothing was imported.' }),
          failed: true,
        };
    }
  };

  const exportAll = async () => {
    setBusy(true);
    try {
      const file = await historyExportFile();
      downloads.started();
      saveFile(file);
      setOutcome(null);
    } catch (reason) {
      setOutcome({ text: t('history.exportFailed', { error: failureText(reason), defaultValue: 'The history could not be exported: {{error}}' }), failed: true });
    } finally {
      setBusy(false);
    }
  };

  const importChosen = async (event: ChangeEvent<HTMLInputElement>) => {
    const input = event.currentTarget;
    const file = input.files?.[0];
    if (!file) return;
    setBusy(true);
    try {
      const result = await importHistoryText(await textOf(file));
      setOutcome(resultText(result));
      if ((result.kind === 'conversations' && result.outcome.imported > 0) || result.kind === 'conversation') onImported();
    } catch (reason) {
      setOutcome({ text: t('history.importFailed', { error: failureText(reason), defaultValue: 'The file could not be imported: {{error}}' }), failed: true });
      onImported();
    } finally {
      // The same file may be chosen again.
      input.value = '';
      setBusy(false);
    }
  };

  const buttonClass = 'header-button';
  return (
    <section aria-labelledby="history-files-heading" className="rounded-xl border border-white/10 bg-white/[0.04] p-4">
      <h2 id="history-files-heading" className="text-sm font-bold text-foreground">
        {t('history.title')}
      </h2>
      <p className="mt-1 text-xs text-muted-foreground">
        {t('history.filesHint', { defaultValue: 'Keep a copy of every saved chat in one file, or bring chats in from one.' })}
      </p>
      <div className="mt-3 flex flex-wrap gap-2">
        <button type="button" className={buttonClass} disabled={busy} onClick={() => void exportAll()}>
          <span aria-hidden="true">⬇</span> {t('history.exportAll', { defaultValue: 'Export all history' })}
        </button>
        <label className={`${buttonClass} cursor-pointer focus-within:ring-2 focus-within:ring-ring`}>
          <span aria-hidden="true">⬆</span> {t('history.importFile', { defaultValue: 'Import history…' })}
          <input type="file" accept=".json,application/json" className="sr-only" disabled={busy} onChange={(event) => void importChosen(event)} />
        </label>
      </div>
      {outcome === null && downloads.outcome && <DownloadLine outcome={downloads.outcome} />}
      {outcome !== null && (
        <p role="status" className={`mt-2 text-xs ${outcome.failed ? 'text-red-400' : 'text-emerald-300'}`}>
          <bdi>{outcome.text}</bdi>
        </p>
      )}
    </section>
  );
}
