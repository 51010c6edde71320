// The model picker by the composer: a native select, so it is reachable and operable from the
// keyboard and follows the page's direction. The conversation's own choice stays listed even when
// it is no longer offered (a local model that is gone), marked, with a line saying so.
import { useTranslation } from 'react-i18next';
import type { TFunction } from 'i18next';
import { choiceKey, sameChoice, type Choice } from '../backends/choices';

interface Props {
  choices: readonly Choice[];
  current: Choice;
  onChoose: (choice: Choice) => void;
}

export function choiceLabel(t: TFunction, choice: Choice): string {
  const model = choice.model ?? '';
  switch (choice.provider) {
    case 'relay':
      return t('picker.relay');
    case 'claude':
      return t('picker.claude', { model });
    case 'ollama':
      return t('picker.ollama', { model });
    case 'mlx':
      return t('picker.mlx', { model });
  }
}

export function ModelPicker({ choices, current, onChoose }: Props) {
  const { t } = useTranslation();
  const offered = choices.some((choice) => sameChoice(choice, current));
  const listed = offered ? choices : [current, ...choices];
  const relayHint = t('picker.relayHint');

  return (
    <div className="flex min-w-0 items-center gap-2">
      <select
        aria-label={t('picker.label')}
        title={current.provider === 'relay' ? relayHint : undefined}
        value={choiceKey(current)}
        onChange={(event) => {
          const chosen = listed.find((choice) => choiceKey(choice) === event.target.value);
          if (chosen) onChoose(chosen);
        }}
        className="model-picker"
      >
        {listed.map((choice) => (
          <option key={choiceKey(choice)} value={choiceKey(choice)} title={choice.provider === 'relay' ? relayHint : undefined}>
            {sameChoice(choice, current) && !offered ? t('picker.unavailable', { choice: choiceLabel(t, choice) }) : choiceLabel(t, choice)}
          </option>
        ))}
      </select>
      {!offered && (
        <span role="status" className="truncate text-xs text-amber-300">
          {t('picker.modelGone', { model: current.model ?? '' })}
        </span>
      )}
    </div>
  );
}
