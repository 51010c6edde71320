// The bridge contract as the page reads it: the core's commands and events and the names of the
// secrets it keeps, from the table the core, the page and the tests share. The wrappers take every
// name through this module; a name the table does not hold stops the page's script as it loads,
// so a wrapper can never call what the core does not know.
import { commands, events, secret_names } from '../../contract/bridge.json';

/** One command as the table lists it: argument names mapped to their types ("string?", "u32", ...). */
export interface ContractCommand {
  name: string;
  kind: 'sync' | 'async';
  arguments: Readonly<Record<string, string>>;
  /** Part of the contract, not yet registered by the core. */
  planned?: boolean;
}

export interface ContractEvent {
  name: string;
  payload: string;
}

// TypeScript reads the table's argument maps as one union with every key optional; their shape is
// the one above.
export const CONTRACT_COMMANDS = commands as unknown as readonly ContractCommand[];
export const CONTRACT_EVENTS = events as readonly ContractEvent[];
export const CONTRACT_SECRET_NAMES: readonly string[] = secret_names;

function listed<Name extends string>(what: string, names: readonly string[], name: Name): Name {
  if (!names.includes(name)) throw new Error(`"${name}" is not ${what} of the bridge contract (contract/bridge.json)`);
  return name;
}

const commandNames = CONTRACT_COMMANDS.map((command) => command.name);
const eventNames = CONTRACT_EVENTS.map((event) => event.name);

/** `name`, once the table lists it as a command; otherwise this throws. */
export const commandName = <Name extends string>(name: Name): Name => listed('a command', commandNames, name);

/** `name`, once the table lists it as an event; otherwise this throws. */
export const eventName = <Name extends string>(name: Name): Name => listed('an event', eventNames, name);

/** `name`, once the table lists it as a secret's name; otherwise this throws. */
export const secretName = <Name extends string>(name: Name): Name => listed('a secret name', CONTRACT_SECRET_NAMES, name);
