// Below the viewer of a game whose data names it: the glimmo turn command that
// runs the viewer's turn again (its words quoted by the C++ that wrote the
// page), and a button that copies it.
function createTurnCommand(host, run) {
  if (!run.turnCommand) return { show() {} };
  const box = document.createElement("p");
  box.className = "turn-command";
  const label = document.createElement("span");
  label.textContent = "Run this turn again: ";
  const code = document.createElement("code");
  code.className = "turn-command-text";
  const button = document.createElement("button");
  button.type = "button";
  button.className = "turn-command-copy";
  button.textContent = "Copy";
  button.addEventListener("click", () => copyText(code.textContent, button));
  box.append(label, code, " ", button);
  host.appendChild(box);
  return {
    // The command of turn `turn` (from 1); nothing before the first turn.
    show(turn) {
      box.hidden = !(turn >= 1);
      code.textContent = run.turnCommand[0] + " " + turn + " " + run.turnCommand[1];
    },
  };
}

// Puts the text on the clipboard (where the page may not, through a selected
// text field) and says so on the button.
function copyText(text, button) {
  const done = () => { button.textContent = "Copied"; setTimeout(() => { button.textContent = "Copy"; }, 1500); };
  const bySelection = () => {
    const field = document.createElement("textarea");
    field.value = text;
    document.body.appendChild(field);
    field.select();
    const copied = document.execCommand("copy");
    field.remove();
    if (copied) done();
  };
  if (navigator.clipboard && navigator.clipboard.writeText) {
    navigator.clipboard.writeText(text).then(done, bySelection);
  } else {
    bySelection();
  }
}

// Below the viewer of a game whose output the arena kept (--keep-output): what
// the player wrote on standard output and error at the viewer's turn, as much
// as was kept; nothing at a turn without output.
function createTurnOutput(host, run, moveCount) {
  const byMovesLeft = new Map((run.turnOutput || []).map((entry) => [entry.movesLeft, entry]));
  const box = document.createElement("div");
  box.className = "turn-output";
  box.hidden = true;
  host.appendChild(box);
  function stream(name, text, length) {
    const part = document.createElement("div");
    const heading = document.createElement("p");
    heading.textContent = name + " at this turn (" + length + " bytes" +
      (length > text.length ? ", the first kept" : "") + "):";
    const shown = document.createElement("pre");
    shown.className = "turn-output-text";
    shown.textContent = text;
    part.append(heading, shown);
    return part;
  }
  return {
    show(turn) {
      const entry = byMovesLeft.get(moveCount - turn + 1);
      box.textContent = "";
      box.hidden = !(turn >= 1 && entry);
      if (box.hidden) return;
      if (entry.stdoutLength > 0) box.appendChild(stream("Standard output", entry.stdout, entry.stdoutLength));
      if (entry.stderrLength > 0) box.appendChild(stream("Standard error", entry.stderr, entry.stderrLength));
    },
  };
}
