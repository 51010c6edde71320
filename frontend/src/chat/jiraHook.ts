// Every prompt is offered to the Jira integration before it goes to the model; the integration
// answers whether it took the prompt over (then nothing is sent).
export type JiraHook = (prompt: string) => Promise<boolean>;

/** Without a Jira integration no prompt is taken over. */
export const declineEveryPrompt: JiraHook = async () => false;
