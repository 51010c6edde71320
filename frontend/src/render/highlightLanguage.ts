// Names people write after a code fence, mapped to the highlighter's own grammar names. A name
// the highlighter does not know leaves the block as plain text.

const ALIASES: Readonly<Record<string, string>> = {
  js: 'javascript',
  mjs: 'javascript',
  cjs: 'javascript',
  ts: 'typescript',
  py: 'python',
  sh: 'bash',
  shell: 'bash',
  zsh: 'bash',
  console: 'bash',
  html: 'markup',
  xml: 'markup',
  svg: 'markup',
  yml: 'yaml',
  md: 'markdown',
  rb: 'ruby',
  rs: 'rust',
  kt: 'kotlin',
  cs: 'csharp',
  golang: 'go',
  ps1: 'powershell',
  dockerfile: 'docker',
  h: 'c',
  hpp: 'cpp',
  cc: 'cpp',
  cxx: 'cpp',
  objc: 'objectivec',
};

export function highlighterLanguage(language: string): string {
  const name = language.toLowerCase();
  return ALIASES[name] ?? name;
}

/** The language of a code element's class ("language-c++" gives "c"); none for inline code. */
export function fencedLanguage(className: string | undefined): string | null {
  const match = /(?:^|\s)language-(\w+)/.exec(className ?? '');
  return match ? match[1] : null;
}
