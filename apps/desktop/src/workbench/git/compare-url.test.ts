import { describe, expect, it } from "vitest";

import { compareUrl } from "./compare-url";

describe("the compare page of a pushed branch", () => {
  it.each([
    [
      "https://github.com/ada/engine.git",
      "main",
      "https://github.com/ada/engine/compare/main...feature/x?expand=1",
    ],
    ["git@github.com:ada/engine.git", "", "https://github.com/ada/engine/compare/feature/x?expand=1"],
    [
      "ssh://git@ssh.github.com:443/ada/engine",
      "main",
      "https://github.com/ada/engine/compare/main...feature/x?expand=1",
    ],
    [
      "https://user@github.example.com/team/app",
      "dev",
      "https://github.example.com/team/app/compare/dev...feature/x?expand=1",
    ],
    [
      "https://gitlab.com/group/sub/app.git",
      "main",
      "https://gitlab.com/group/sub/app/-/merge_requests/new?merge_request%5Bsource_branch%5D=feature%2Fx&merge_request%5Btarget_branch%5D=main",
    ],
    [
      "ssh://git@gitlab.example.org:2222/group/app.git",
      "",
      "https://gitlab.example.org/group/app/-/merge_requests/new?merge_request%5Bsource_branch%5D=feature%2Fx",
    ],
    [
      "https://gitea.example.net:3000/ada/app.git",
      "trunk",
      "https://gitea.example.net:3000/ada/app/compare/trunk...feature/x",
    ],
    ["git@codeberg.org:ada/app.git", "", "https://codeberg.org/ada/app/compare/main...feature/x"],
    ["https://bitbucket.org/ada/app.git", "main", null],
    ["/srv/git/app.git", "main", null],
    ["file:///srv/git/app.git", "main", null],
    ["https://github.com/ada", "main", null],
    ["ext::sh -c evil", "main", null],
  ])("%s (base %s)", (remote, base, page) => {
    expect(compareUrl(remote, "feature/x", base)).toBe(page);
  });
});
