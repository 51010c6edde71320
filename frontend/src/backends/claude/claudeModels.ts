// The Claude models the picker offers besides the engine's own default: the current ones, kept
// here so that a new model is one line.
export const CLAUDE_MODELS: readonly string[] = ['claude-sonnet-4-5', 'claude-opus-4-1', 'claude-haiku-4-5'];
