// The settings drawer's appearance panel: a row of themes and a row of font sizes, the chosen one
// of each drawn with the main-button gradient. Its texts have no dictionary entries and read in
// English in every language.
import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { FONT_SIZES, THEMES, type FontSize, type Theme } from './appearance';
import type { AppearanceControl } from './useAppearance';

const THEME_TEXT: Record<Theme, [string, string]> = {
  dark: ['appearance.dark', 'Dark'],
  darker: ['appearance.darker', 'Darker'],
  system: ['appearance.system', 'System'],
};

const FONT_SIZE_TEXT: Record<FontSize, [string, string]> = {
  small: ['appearance.small', 'Small'],
  medium: ['appearance.medium', 'Medium'],
  large: ['appearance.large', 'Large'],
};

function ChoiceRow<T extends string>(props: {
  label: string;
  choices: readonly T[];
  chosen: T;
  text: (choice: T) => string;
  onChoose: (choice: T) => void;
}) {
  return (
    <div className="mt-3" role="group" aria-label={props.label}>
      <p className="text-xs text-muted-foreground">{props.label}</p>
      <div className="mt-1.5 grid grid-cols-3 gap-1.5">
        {props.choices.map((choice) => {
          const chosen = choice === props.chosen;
          return (
            <button
              key={choice}
              type="button"
              aria-pressed={chosen}
              onClick={() => props.onChoose(choice)}
              className={`rounded-lg px-2 py-1.5 text-xs font-semibold transition focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring ${
                chosen ? 'bg-pink-orange text-white shadow-sm' : 'bg-white/[0.06] text-muted-foreground hover:bg-white/[0.12] hover:text-slate-200'
              }`}
            >
              {props.text(choice)}
            </button>
          );
        })}
      </div>
    </div>
  );
}

export function AppearancePanel({ appearance }: { appearance: AppearanceControl }) {
  const { t } = useTranslation();
  const { remember } = appearance;

  // Showing the panel settles the choices in storage, defaults included.
  useEffect(() => remember(), [remember]);

  return (
    <section aria-labelledby="appearance-heading" className="rounded-xl border border-white/10 bg-white/[0.04] p-4">
      <h2 id="appearance-heading" className="text-sm font-bold text-foreground">
        {t('appearance.title', { defaultValue: 'Appearance' })}
      </h2>
      <ChoiceRow
        label={t('appearance.theme', { defaultValue: 'Theme' })}
        choices={THEMES}
        chosen={appearance.theme}
        text={(theme) => t(THEME_TEXT[theme][0], { defaultValue: THEME_TEXT[theme][1] })}
        onChoose={appearance.chooseTheme}
      />
      <ChoiceRow
        label={t('appearance.fontSize', { defaultValue: 'Font Size' })}
        choices={FONT_SIZES}
        chosen={appearance.fontSize}
        text={(size) => t(FONT_SIZE_TEXT[size][0], { defaultValue: FONT_SIZE_TEXT[size][1] })}
        onChoose={appearance.chooseFontSize}
      />
    </section>
  );
}
