import { afterEach, describe, expect, it, vi } from 'vitest';
import bridge from '../../contract/bridge.json';
import * as claudeCommands from './backends/claude/claudeCommands';
import * as commands from './commands';
import * as historyCommands from './history/historyCommands';
import { commandName, CONTRACT_COMMANDS, CONTRACT_EVENTS, CONTRACT_SECRET_NAMES, eventName, secretName } from './contract';
import { credentialStore, SECRET_NAMES } from './secrets';
import { installFakeCore } from './testSupport/fakeCore';

const RECORDS: Record<string, Record<string, string>> = bridge.records;

/** Whether `value` has the contract's `type`: "string", "u32", "list<T>", a record name; "?" allows null or absent. */
function fits(value: unknown, type: string): boolean {
  if (type.endsWith('?')) return value === null || value === undefined || fits(value, type.slice(0, -1));
  const list = /^list<(.+)>$/.exec(type);
  if (list) return Array.isArray(value) && value.every((item) => fits(item, list[1]));
  switch (type) {
    case 'string':
      return typeof value === 'string';
    case 'boolean':
      return typeof value === 'boolean';
    case 'number':
      return typeof value === 'number';
    case 'u32':
    case 'u64':
      return Number.isInteger(value) && (value as number) >= 0;
    case 'i32':
      return Number.isInteger(value);
    case 'json':
      return value !== undefined;
  }
  const record = RECORDS[type];
  if (!record) throw new Error(`the contract names an unknown type "${type}"`);
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return false;
  const fields = value as Record<string, unknown>;
  return (
    Object.keys(fields).every((key) => key in record) &&
    Object.entries(record).every(([key, fieldType]) => fits(fields[key], fieldType))
  );
}

const QUERY = {
  prompt: 'hi',
  api_key: 'qvx_live_1',
  api_url: null,
  system_prompt: null,
  max_tokens: null,
  conversation: [
    { role: 'user' as const, content: 'before' },
    { role: 'assistant' as const, content: 'reply' },
  ],
};

/** Every wrapper around a command or an event, called as the page calls it inside the desktop app. */
const WRAPPERS: Record<string, () => Promise<unknown>> = {
  validateKey: () => commands.validateKey('qvx_live_1'),
  sendQuery: () => commands.sendQuery(QUERY),
  cancelQuery: () => commands.cancelQuery('q-1'),
  getCompanionInfo: () => commands.getCompanionInfo(),
  getAppVersion: () => commands.getAppVersion(),
  probeLocalLlm: () => commands.probeLocalLlm('http://127.0.0.1:9999'),
  probeMlx: () => commands.probeMlx(null),
  localChat: () =>
    commands.localChat({ model: 'llama3.2:3b', prompt: 'hi', conversation: QUERY.conversation, system_prompt: 'Be brief.', baseUrl: 'http://127.0.0.1:11434', server: 'ollama' }),
  initializeEngine: () => claudeCommands.initializeEngine('sk-ant-test'),
  engineStatus: () => claudeCommands.engineStatus(),
  startEngineQuery: () =>
    claudeCommands.startEngineQuery({ prompt: 'hi', model: 'claude-sonnet-4-5', system_prompt: 'Be brief.', conversation: QUERY.conversation }),
  checkClaudeKey: () => claudeCommands.checkClaudeKey('sk-ant-test'),
  installOllama: () => commands.installOllama(),
  onStreamChunk: () => commands.onStreamChunk(() => {}),
  onInstallProgress: () => commands.onInstallProgress(() => {}),
  onCompanionUpdate: () => commands.onCompanionUpdate(() => {}),
  onDownloadFinished: () => commands.onDownloadFinished(() => {}),
  historyStatus: () => historyCommands.historyStatus(),
  listConversations: () => historyCommands.listConversations({ offset: 50, limit: 50 }),
  'listConversations with a title filter': () => historyCommands.listConversations({ titleFilter: 'rust', offset: 0, limit: 50 }),
  openConversation: () => historyCommands.openConversation('thread-1-abc'),
  openConversationEnd: () => historyCommands.openConversationEnd('thread-1-abc', 150),
  readMessages: () => historyCommands.readMessages('thread-1-abc', 850, 200),
  saveMessages: () =>
    historyCommands.saveMessages('thread-1-abc', 0, [
      { role: 'user', content: 'hi', status: 'done' },
      { role: 'assistant', content: 'hel', queryId: 'q-1', status: 'partial' },
    ]),
  renameConversation: () => historyCommands.renameConversation('thread-1-abc', 'Mine'),
  deleteConversation: () => historyCommands.deleteConversation('thread-1-abc'),
  searchHistory: () => historyCommands.searchHistory('useEffect'),
  exportHistory: () => historyCommands.exportHistory(),
  importThreads: () => historyCommands.importThreads([{ id: 'thread-1-abc', title: 't', messages: [], createdAt: 1, updatedAt: 1 }]),
  'credentialStore.save': () => credentialStore.save(SECRET_NAMES.relayKey, 'qvx_live_1'),
  'credentialStore.read': () => credentialStore.read(SECRET_NAMES.relayKey),
  'credentialStore.remove': () => credentialStore.remove(SECRET_NAMES.jiraToken),
};

afterEach(() => {
  vi.doUnmock('../../contract/bridge.json');
  vi.resetModules();
});

describe('the page against the bridge contract', () => {
  it('has a row below for every wrapper the command and secret modules offer', () => {
    const offered = [
      ...Object.entries({ ...commands, ...historyCommands, ...claudeCommands })
        .filter(([, value]) => typeof value === 'function')
        .map(([name]) => name),
      ...Object.keys(credentialStore).map((method) => `credentialStore.${method}`),
    ];
    expect(offered.filter((name) => !(name in WRAPPERS))).toEqual([]);
  });

  it.each(Object.entries(WRAPPERS))('%s uses a contract name with the arguments it lists', async (_, call) => {
    const core = installFakeCore();
    // A planned command the fake does not script fails; what was asked for is what counts here.
    await call().catch(() => {});

    const invoked = core.invoke.mock.calls;
    const listened = core.listen.mock.calls.map(([event]) => event);
    expect(invoked.length + listened.length).toBe(1);
    for (const [command, args = {}] of invoked) {
      const entry = CONTRACT_COMMANDS.find((candidate) => candidate.name === command);
      expect(entry, `"${command}" is not in the contract`).toBeDefined();
      // Every key given is listed; every listed key is given unless optional ("?": absent or null).
      const given = args as Record<string, unknown>;
      const listed = Object.entries(entry!.arguments);
      expect(Object.keys(given).filter((key) => !(key in entry!.arguments))).toEqual([]);
      expect(listed.filter(([key, type]) => !(key in given) && !type.endsWith('?')).map(([key]) => key)).toEqual([]);
      for (const [key, type] of listed) {
        expect(fits(given[key], type), `${command}.${key} = ${JSON.stringify(given[key])} is not ${type}`).toBe(true);
      }
    }
    for (const event of listened) expect(CONTRACT_EVENTS.map(({ name }) => name)).toContain(event);
  });

  it('keeps exactly the secrets the contract names', () => {
    expect(Object.values(SECRET_NAMES).sort()).toEqual([...CONTRACT_SECRET_NAMES].sort());
  });

  it.each([
    ['a command', () => commandName('quorvex_query_v2'), 'a command'],
    ['an event', () => eventName('stream_chunk'), 'an event'],
    ['a secret name', () => secretName('quorvex_key'), 'a secret name'],
  ])('refuses %s the table does not hold', (_, lookUp, what) => {
    expect(lookUp).toThrow(new RegExp(`is not ${what} of the bridge contract`));
  });

  it.each([
    ['a command the wrappers call', (table: typeof bridge) => (table.commands.find(({ name }) => name === 'quorvex_validate_key')!.name = 'quorvex_check_key'), './commands'],
    ['a history command', (table: typeof bridge) => (table.commands.find(({ name }) => name === 'history_search')!.name = 'history_find'), './history/historyCommands'],
    ['an event the wrappers listen to', (table: typeof bridge) => (table.events.find(({ name }) => name === 'stream-chunk')!.name = 'stream-piece'), './commands'],
    ['a secret name', (table: typeof bridge) => (table.secret_names[0] = 'relay_key'), './secrets'],
  ])('stops the page as it loads when the table renames %s', async (_, rename, module) => {
    const table = structuredClone(bridge);
    rename(table);
    vi.resetModules();
    vi.doMock('../../contract/bridge.json', () => ({ ...table, default: table }));
    await expect(import(module)).rejects.toThrow(/is not .* of the bridge contract/);
  });
});
