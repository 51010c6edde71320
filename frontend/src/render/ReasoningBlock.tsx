// The model's reasoning above its answer: closed at first, one summary line, opened on demand.
import { useId, useState } from 'react';
import { reasoningSummary } from './reasoning';

export function ReasoningBlock({ reasoning }: { reasoning: string }) {
  const [open, setOpen] = useState(false);
  const bodyId = useId();
  return (
    <div className="mb-2 rounded-e-lg border-s-[3px] border-primary bg-primary/[0.08]">
      <button
        type="button"
        aria-expanded={open}
        aria-controls={bodyId}
        onClick={() => setOpen((value) => !value)}
        className="flex w-full items-center gap-1.5 px-3 py-1.5 text-start text-xs font-semibold text-primary"
      >
        <span aria-hidden="true">💭</span>
        <span aria-hidden="true">{open ? '▾' : '▸'}</span>
        <span dir="auto" className="min-w-0 flex-1 truncate text-start">{reasoningSummary(reasoning)}</span>
      </button>
      <div
        id={bodyId}
        aria-hidden={!open}
        data-open={open}
        className={`reasoning-body grid transition-[grid-template-rows,opacity,visibility] duration-[250ms] ease-in-out ${
          open ? 'visible grid-rows-[1fr] opacity-100' : 'invisible grid-rows-[0fr] opacity-0'
        }`}
      >
        <div className="overflow-hidden">
          <p dir="auto" className="max-h-[400px] overflow-y-auto whitespace-pre-wrap px-3 pb-2 text-xs text-muted-foreground">{reasoning}</p>
        </div>
      </div>
    </div>
  );
}
