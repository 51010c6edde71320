// A file as the model reads it: its name on a line of its own, then its content in a fenced code
// block named after its language. The fence is one backtick longer than the longest run inside the
// file, so no line of the file can close it early.

const LANGUAGE_OF_EXTENSION: Readonly<Record<string, string>> = {
  c: 'c',
  h: 'c',
  cc: 'cpp',
  cpp: 'cpp',
  cxx: 'cpp',
  hh: 'cpp',
  hpp: 'cpp',
  cs: 'csharp',
  css: 'css',
  csv: 'csv',
  dart: 'dart',
  diff: 'diff',
  patch: 'diff',
  go: 'go',
  gradle: 'groovy',
  groovy: 'groovy',
  html: 'html',
  htm: 'html',
  ini: 'ini',
  java: 'java',
  js: 'javascript',
  mjs: 'javascript',
  cjs: 'javascript',
  jsx: 'jsx',
  json: 'json',
  kt: 'kotlin',
  kts: 'kotlin',
  less: 'less',
  lua: 'lua',
  m: 'objectivec',
  md: 'markdown',
  markdown: 'markdown',
  php: 'php',
  pl: 'perl',
  ps1: 'powershell',
  py: 'python',
  pyi: 'python',
  r: 'r',
  rb: 'ruby',
  rs: 'rust',
  scala: 'scala',
  scss: 'scss',
  sh: 'bash',
  bash: 'bash',
  zsh: 'bash',
  sql: 'sql',
  swift: 'swift',
  toml: 'toml',
  ts: 'typescript',
  mts: 'typescript',
  cts: 'typescript',
  tsx: 'tsx',
  vue: 'vue',
  xml: 'xml',
  svg: 'xml',
  yaml: 'yaml',
  yml: 'yaml',
  cmake: 'cmake',
};

const LANGUAGE_OF_NAME: Readonly<Record<string, string>> = {
  dockerfile: 'dockerfile',
  makefile: 'makefile',
  'cmakelists.txt': 'cmake',
};

/** The language a fence names for a file, or '' when its name does not tell. */
export function languageOfFile(name: string): string {
  const lower = name.toLowerCase();
  if (lower in LANGUAGE_OF_NAME) return LANGUAGE_OF_NAME[lower];
  const dot = lower.lastIndexOf('.');
  if (dot <= 0) return '';
  return LANGUAGE_OF_EXTENSION[lower.slice(dot + 1)] ?? '';
}

/** The fence for `text`: backticks, at least three, one more than its longest run of them. */
export function fenceFor(text: string): string {
  const longest = Math.max(0, ...Array.from(text.matchAll(/`+/g), (run) => run[0].length));
  return '`'.repeat(Math.max(3, longest + 1));
}

export function fencedFile(name: string, text: string): string {
  const fence = fenceFor(text);
  const body = text.endsWith('\n') ? text : `${text}\n`;
  // A name is one line, whatever the file system allowed.
  return `${name.replace(/[\r\n]+/g, ' ')}\n${fence}${languageOfFile(name)}\n${body}${fence}`;
}

/** The message sent: the typed prompt, then each file in turn. */
export function messageWithFiles(prompt: string, files: readonly { name: string; text: string }[]): string {
  if (files.length === 0) return prompt;
  const parts = [prompt.trim(), ...files.map((file) => fencedFile(file.name, file.text))].filter((part) => part !== '');
  return parts.join('\n\n');
}
