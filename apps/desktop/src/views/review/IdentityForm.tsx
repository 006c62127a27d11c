// Asks for the name and e-mail git signs commits with, for this repository or for all.
import { useEffect, useRef, useState } from "preact/hooks";

import type { CommitModel } from "../../workbench/review/commit";
import type { IdentityScope } from "../../workbench/review/port";

export function IdentityForm({ commit }: { commit: CommitModel }) {
  const [name, setName] = useState("");
  const [email, setEmail] = useState("");
  const [scope, setScope] = useState<IdentityScope>("repository");
  const first = useRef<HTMLInputElement>(null);
  useEffect(() => first.current?.focus(), []);
  const error = commit.identityError.value;
  return (
    <form
      class="identity-form"
      aria-label="设置 git 身份"
      data-testid="identity-form"
      onSubmit={(e) => {
        e.preventDefault();
        void commit.saveIdentity(name, email, scope);
      }}
    >
      <p>提交前请设置 git 使用的姓名和邮箱。</p>
      <label>
        姓名
        <input
          ref={first}
          value={name}
          data-testid="identity-name"
          onInput={(e) => setName(e.currentTarget.value)}
        />
      </label>
      <label>
        邮箱
        <input
          type="email"
          value={email}
          data-testid="identity-email"
          onInput={(e) => setEmail(e.currentTarget.value)}
        />
      </label>
      <div class="identity-scope" role="radiogroup" aria-label="适用范围">
        <label>
          <input type="radio" checked={scope === "repository"} onChange={() => setScope("repository")} />
          仅此仓库
        </label>
        <label>
          <input type="radio" checked={scope === "global"} onChange={() => setScope("global")} />
          所有仓库
        </label>
      </div>
      {error && (
        <p class="commit-error" role="alert">
          {error}
        </p>
      )}
      <div class="revert-confirm-buttons">
        <button type="button" class="ghost-button small" onClick={() => commit.cancelIdentity()}>
          取消
        </button>
        <button type="submit" class="primary-button small" data-testid="identity-save">
          保存并提交
        </button>
      </div>
    </form>
  );
}
