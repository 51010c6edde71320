// Every text the page shows comes from the dictionaries. This reads the page's components and
// fails on words written straight into what is drawn: text between tags, the attributes a person
// sees or hears (placeholder, title, aria-label, alt, label), and strings a JSX expression draws.
// It also checks that every key the code names is in the English dictionary.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';
import { DICTIONARIES } from './dictionaries';

const SOURCE = join(__dirname, '..');
const VISIBLE_ATTRIBUTES = new Set(['placeholder', 'title', 'aria-label', 'aria-description', 'alt', 'label', 'aria-roledescription']);
// Names that read the same in every language, and examples of what to type, which are not prose.
const NOT_PROSE = [
  /^Nimbo Zorbi Coding( v)?$/,
  /^NZ$/,
  /^(Quorvex|Claude|Anthropic|Ollama|MLX-LM|Jira|GitHub)( API)?$/,
  // The language a code block without one is labelled with, as code names languages.
  /^text$/,
  /^https?:\/\/\S+$/,
  /^[\w.+-]+@[\w.-]+$/,
];
const LETTER = /\p{L}{2,}/u;

function sourceFiles(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return name === 'testSupport' || name === 'locales' ? [] : sourceFiles(path);
    // Tests and the stand-ins they draw with are not shown to users.
    const forTests = /\.test\.tsx?$|\.d\.ts$|Harness|^fake|^scripted/.test(name);
    return /\.tsx?$/.test(name) && !forTests ? [path] : [];
  });
}

function isProse(text: string): boolean {
  const trimmed = text.replace(/\s+/g, ' ').trim();
  return LETTER.test(trimmed) && !NOT_PROSE.some((pattern) => pattern.test(trimmed));
}

interface Finding {
  where: string;
  text: string;
}

type Piece = ts.Node & { text: string };

/** Strings that an expression would draw: itself, either side of a condition, a fallback. */
function drawnStrings(node: ts.Expression): Piece[] {
  if (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node)) return [node];
  if (ts.isParenthesizedExpression(node)) return drawnStrings(node.expression);
  if (ts.isConditionalExpression(node)) return [...drawnStrings(node.whenTrue), ...drawnStrings(node.whenFalse)];
  if (ts.isBinaryExpression(node) && [ts.SyntaxKind.BarBarToken, ts.SyntaxKind.QuestionQuestionToken, ts.SyntaxKind.AmpersandAmpersandToken].includes(node.operatorToken.kind)) {
    return drawnStrings(node.right);
  }
  if (ts.isTemplateExpression(node)) {
    return [node.head, ...node.templateSpans.map((span) => span.literal)];
  }
  return [];
}

function scan(path: string): { literals: Finding[]; keys: Finding[]; strings: string[]; prefixes: string[] } {
  const text = readFileSync(path, 'utf8');
  const file = ts.createSourceFile(path, text, ts.ScriptTarget.Latest, true, path.endsWith('.tsx') ? ts.ScriptKind.TSX : ts.ScriptKind.TS);
  const literals: Finding[] = [];
  const keys: Finding[] = [];
  // Every string the file writes, for keys chosen from a table or built by a function.
  const strings: string[] = [];
  const prefixes: string[] = [];
  const where = (node: ts.Node) => `${relative(SOURCE, path)}:${file.getLineAndCharacterOfPosition(node.getStart()).line + 1}`;
  const visit = (node: ts.Node): void => {
    if (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node)) strings.push(node.text);
    // A key built from a kind (`failures.${kind}`): the prefix, and the kinds named in the file.
    if (ts.isTemplateExpression(node) && /^[a-z]+\.$/.test(node.head.text)) prefixes.push(node.head.text);
    if (ts.isPropertyAssignment(node) && ts.isIdentifier(node.name)) strings.push(node.name.text);
    if (ts.isJsxText(node) && isProse(node.text)) literals.push({ where: where(node), text: node.text.trim() });
    if (ts.isJsxAttribute(node) && VISIBLE_ATTRIBUTES.has(node.name.getText()) && node.initializer) {
      const value = node.initializer;
      const strings: Piece[] = ts.isStringLiteral(value) ? [value] : ts.isJsxExpression(value) && value.expression ? drawnStrings(value.expression) : [];
      for (const string of strings) if (isProse(string.text)) literals.push({ where: where(string), text: string.text });
    }
    if (ts.isJsxExpression(node) && node.expression && (ts.isJsxElement(node.parent) || ts.isJsxFragment(node.parent))) {
      for (const string of drawnStrings(node.expression)) if (isProse(string.text)) literals.push({ where: where(string), text: string.text });
    }
    if (ts.isCallExpression(node) && ts.isIdentifier(node.expression) && node.expression.text === 't') {
      const [key] = node.arguments;
      if (key && (ts.isStringLiteral(key) || ts.isNoSubstitutionTemplateLiteral(key))) keys.push({ where: where(key), text: key.text });
    }
    // Tables of [key, English] pairs that are looked up later.
    if (ts.isArrayLiteralExpression(node) && node.elements.length === 2 && node.elements.every(ts.isStringLiteral)) {
      const [key] = node.elements as unknown as ts.StringLiteral[];
      if (/^[a-z]+\.[A-Za-z.]+$/.test(key.text) && DOMAIN_PREFIXES.has(key.text.split('.')[0])) keys.push({ where: where(key), text: key.text });
    }
    ts.forEachChild(node, visit);
  };
  visit(file);
  return { literals, keys, strings, prefixes };
}

const english = DICTIONARIES.en;
const DOMAIN_PREFIXES = new Set(Object.keys(english).map((key) => key.split('.')[0]));
const scanned = sourceFiles(SOURCE).map(scan);

const PLURAL_FORM = /_(zero|one|two|few|many|other)$/;

function known(key: string): boolean {
  return key in english || `${key}_other` in english;
}

describe('the texts the page shows', () => {
  it('has no words written straight into a component', () => {
    const found = scanned.flatMap((file) => file.literals).map(({ where, text }) => `${where}: ${text}`);
    expect(found).toEqual([]);
  });

  it('names only keys the dictionaries hold', () => {
    const keys = scanned.flatMap((file) => file.keys);
    expect(keys.length).toBeGreaterThan(200);
    expect(keys.filter(({ text }) => !known(text)).map(({ where, text }) => `${where}: ${text}`)).toEqual([]);
  });

  it('holds no text the page no longer shows', () => {
    const written = new Set(scanned.flatMap((file) => file.strings));
    const prefixes = scanned.flatMap((file) => file.prefixes);
    const used = (key: string) =>
      written.has(key) || prefixes.some((prefix) => key.startsWith(prefix) && written.has(key.slice(prefix.length)));
    const unused = Object.keys(english).filter((key) => !used(key) && !used(key.replace(PLURAL_FORM, '')));
    expect(unused).toEqual([]);
  });
});
