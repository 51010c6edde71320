// The shape of the CommonMark example collection, which ships without type declarations.
declare module 'commonmark-spec' {
  interface Example {
    /** The markdown, with tabs written as "→". */
    markdown: string;
    html: string;
    section: string;
    number: number;
  }
  const collection: { text: string; tests: Example[] };
  export default collection;
}
