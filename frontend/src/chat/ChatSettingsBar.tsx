// Above the composer: which model the conversation talks to, and its own settings.
import { choiceOf, type Choice } from '../backends/choices';
import type { ChatSettings } from '../domain';
import { ChatSettingsPopover } from './ChatSettingsPopover';
import { ModelPicker } from './ModelPicker';

interface Props {
  choices: readonly Choice[];
  settings: ChatSettings;
  onChoose: (choice: Choice) => void;
  onSystemPrompt: (text: string) => void;
}

export function ChatSettingsBar({ choices, settings, onChoose, onSystemPrompt }: Props) {
  return (
    <div data-testid="chat-settings-bar" className="mx-auto mb-1.5 flex w-full max-w-4xl items-center gap-2">
      <ModelPicker choices={choices} current={choiceOf(settings)} onChoose={onChoose} />
      <ChatSettingsPopover systemPrompt={settings.systemPrompt ?? ''} onSystemPrompt={onSystemPrompt} />
    </div>
  );
}
