import { describe, expect, it } from 'vitest';
import { toJiraDocument } from './jiraDocument';

const text = (value: string) => [{ type: 'text', text: value }];
const paragraph = (value: string) => ({ type: 'paragraph', content: text(value) });
const bullets = (value: string) => ({ type: 'bulletList', content: [{ type: 'listItem', content: [paragraph(value)] }] });

describe("a description in Jira's document format", () => {
  it.each([
    ['two bullet lines give two lists', '- first\n* second', [bullets('first'), bullets('second')]],
    [
      'headings of three levels, then a paragraph',
      '# Title\n## Part\n### Detail\nplain text',
      [
        { type: 'heading', attrs: { level: 1 }, content: text('Title') },
        { type: 'heading', attrs: { level: 2 }, content: text('Part') },
        { type: 'heading', attrs: { level: 3 }, content: text('Detail') },
        paragraph('plain text'),
      ],
    ],
    ['blank lines give nothing', 'one\n   \n\r\ntwo', [paragraph('one'), paragraph('two')]],
    ['a mark without a space is text', '#tag and -dash', [paragraph('#tag and -dash')]],
    ['only white space is kept whole', '  \n ', [paragraph('  \n ')]],
    ['nothing at all', '', [paragraph('(no description)')]],
  ])('%s', (_, input, blocks) => {
    expect(toJiraDocument(input)).toEqual({ version: 1, type: 'doc', content: blocks });
  });
});
