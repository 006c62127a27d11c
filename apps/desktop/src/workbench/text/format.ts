// The figures of tokens, money, rates and times, as views show them.
export * from "../../gateway/format";
