// Node resolves the file path, the type package names the folder.
declare module "selenium-webdriver/http/index.js" {
  export * from "selenium-webdriver/http";
}
