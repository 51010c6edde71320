// The search's hits: each its conversation's title and the snippet around the match, the matches
// drawn as marks from the store's offsets (the store sends plain text, never markup). Opening a
// hit opens its conversation at the message found.
import { useTranslation } from 'react-i18next';
import type { SearchHit } from './historyCommands';
import { snippetParts } from './snippetParts';

interface Props {
  hits: SearchHit[];
  onOpen: (id: string, position: number | null) => void;
}

export function Snippet({ text, marks }: { text: string; marks: SearchHit['marks'] }) {
  return (
    <>
      {snippetParts(text, marks).map((part, index) =>
        part.marked ? (
          <mark key={index} className="rounded-sm bg-accent/25 px-px text-accent">
            {part.text}
          </mark>
        ) : (
          part.text
        ),
      )}
    </>
  );
}

export function SearchHits({ hits, onOpen }: Props) {
  const { t } = useTranslation();
  return (
    <div data-testid="history-hits" className="min-h-0 flex-1 overflow-y-auto overscroll-contain px-2 pb-2">
      <ul className="space-y-0.5">
        {hits.map((hit, index) => (
          <li key={`${hit.conversation_id}:${hit.position ?? 'title'}:${index}`}>
            <button
              type="button"
              onClick={() => onOpen(hit.conversation_id, hit.position)}
              className="w-full rounded-lg px-2.5 py-2 text-start transition hover:bg-muted focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-inset focus-visible:ring-ring"
            >
              <span className="flex items-center gap-2">
                <span aria-hidden="true" className="text-xs">
                  💬
                </span>
                <bdi className="block min-w-0 flex-1 truncate text-sm font-semibold text-foreground [text-align:match-parent]">
                  {hit.position === null ? <Snippet text={hit.snippet} marks={hit.marks} /> : hit.title}
                </bdi>
              </span>
              <span className="mt-1 block text-xs leading-relaxed text-muted-foreground line-clamp-2">
                {hit.position === null ? (
                  <bdi>{t('history.titleHit', { defaultValue: 'Found in the title' })}</bdi>
                ) : (
                  <bdi dir="auto">
                    <Snippet text={hit.snippet} marks={hit.marks} />
                  </bdi>
                )}
              </span>
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}
