-- A user's session in Neovim, headless: the README's set-up for Neovim 0.7
-- and 0.8 starts the server, then the script edits a WAT buffer through
-- buffer changes (so that Neovim sends ranged changes) and asks what a user
-- asks, checking what Neovim makes of each answer. Run as
--   nvim --headless -u NONE -i NONE -n -c "luafile neovim_scenario.lua"
-- with QUARNEL_SERVER (the server binary), QUARNEL_README and
-- QUARNEL_EDITOR_FIXTURES (this folder) in the environment. Exits with 0
-- when every check holds, 1 otherwise.

-- Waits are generous (a loaded machine, a sanitizer build): only the
-- outcome is checked, never the time it took.
local WAIT_MS = 120000

local failures = {}
local function log(text)
  io.stderr:write(text .. "\n")
end
local function check(ok, what, detail)
  if ok then
    log("ok: " .. what)
  else
    log("FAILED: " .. what .. (detail and (": " .. detail) or ""))
    table.insert(failures, what)
  end
  return ok
end
local function finish(status)
  log(#failures == 0 and "editor scenario: every check held" or
      ("editor scenario: failed: " .. table.concat(failures, "; ")))
  vim.cmd("cquit " .. status)
end
-- A wait that does not end is fatal: the rest of the scenario needs it.
local function wait_for(what, condition)
  if not vim.wait(WAIT_MS, condition, 20) then
    error("timed out waiting for " .. what, 0)
  end
end
local function read_file(path)
  local file = assert(io.open(path, "rb"))
  local text = file:read("*a")
  file:close()
  return text
end

local server = assert(os.getenv("QUARNEL_SERVER"), "QUARNEL_SERVER is not set")
local fixtures = assert(os.getenv("QUARNEL_EDITOR_FIXTURES"), "QUARNEL_EDITOR_FIXTURES is not set")

-- Publications and didChange notifications, as the client sees and sends them.
local publications = {}
local default_publish = vim.lsp.handlers["textDocument/publishDiagnostics"]
vim.lsp.handlers["textDocument/publishDiagnostics"] = function(err, result, ctx, config)
  table.insert(publications, result)
  return default_publish(err, result, ctx, config)
end
local server_exit
local changes_sent = {}
local start_client = vim.lsp.start_client
vim.lsp.start_client = function(config)
  -- Every key goes out as a change of its own, as when a user types slower
  -- than the default debounce: a request then follows several changes the
  -- server may still be applying.
  config.flags = { debounce_text_changes = 0 }
  config.on_exit = function(code, signal)
    server_exit = { code = code, signal = signal }
  end
  local id = start_client(config)
  local client = vim.lsp.get_client_by_id(id)
  local notify = client.notify
  client.notify = function(...)
    -- Later versions call it as a method, with the client first.
    local method, params = ...
    if type(method) == "table" then method, params = select(2, ...) end
    if method == "textDocument/didChange" then
      table.insert(changes_sent, vim.deepcopy(params))
    end
    return notify(...)
  end
  return id
end

-- What Neovim's omnifunc hands to complete() (the start column and the
-- items left after its own matching), to choose an item from.
local completions_shown = {}
local vim_complete = vim.fn.complete
vim.fn.complete = function(startcol, matches)
  table.insert(completions_shown, { startcol = startcol, matches = matches })
  return vim_complete(startcol, matches)
end

-- The README's block for Neovim 0.7 and 0.8, with this build's server.
local function readme_setup()
  local readme = read_file(assert(os.getenv("QUARNEL_README"), "QUARNEL_README is not set"))
  local section = readme:match("\nNeovim 0%.7 and 0%.8.-```lua\n(.-)```")
  assert(section, "the README has no Lua block after \"Neovim 0.7 and 0.8\"")
  local path = "/path/to/quarnel/build/quarnel"
  local at = section:find(path, 1, true)
  assert(at, "the README's Neovim 0.7 block does not name " .. path)
  return section:sub(1, at - 1) .. server .. section:sub(at + #path)
end

local function line_text(buf, row)
  return vim.api.nvim_buf_get_lines(buf, row, row + 1, true)[1]
end
-- Byte column (0-based) of `needle` on a line.
local function column_of(buf, row, needle)
  local at = assert(line_text(buf, row):find(needle, 1, true), needle .. " not on line " .. row)
  return at - 1
end
local function type_text(buf, row, col, text)
  vim.api.nvim_buf_set_text(buf, row, col, row, col, { text })
end
local function request(buf, method, params)
  local responses, err = vim.lsp.buf_request_sync(buf, method, params, WAIT_MS)
  assert(responses, method .. " got no answer: " .. tostring(err))
  local _, response = next(responses)
  assert(response and not response.err, method .. " failed: " .. vim.inspect(response))
  return response.result
end
-- The position of a byte column as the protocol counts it (UTF-16 units).
-- The cursor cannot stand past a line's last character in Normal mode, so
-- requests at the end of what was typed name their position themselves.
local function position_at(buf, row, col)
  local _, character = vim.str_utfindex(line_text(buf, row), col)
  return { textDocument = { uri = vim.uri_from_bufnr(buf) }, position = { line = row, character = character } }
end
local function put_cursor(row, col)
  vim.api.nvim_win_set_cursor(0, { row + 1, col })
end
local function buffer_text(buf)
  return table.concat(vim.api.nvim_buf_get_lines(buf, 0, -1, true), "\n") .. "\n"
end
local function markup_text(contents)
  if type(contents) == "string" then return contents end
  if contents.value then return contents.value end
  local parts = {}
  for _, part in ipairs(contents) do
    table.insert(parts, type(part) == "string" and part or part.value)
  end
  return table.concat(parts, "\n")
end
-- Diagnostics of the buffer whose message holds `text`, as Neovim shows them.
local function diagnostics_with(buf, text)
  local found = {}
  for _, diagnostic in ipairs(vim.diagnostic.get(buf)) do
    if diagnostic.message:find(text, 1, true) then table.insert(found, diagnostic) end
  end
  return found
end

local CALL_ROW = 5 -- "(call $add (i32.const 1) (i32.const 2))", after a comment of non-ASCII text

local function press(keys, mode)
  vim.api.nvim_feedkeys(vim.api.nvim_replace_termcodes(keys, true, false, true), mode, false)
end

-- A user's completion: on a new line opened before `row` with `indent`,
-- types `typed` in Insert mode, goes `back` characters left (over the
-- closing parentheses a pairing editor types), presses CTRL-X CTRL-O (the
-- README's omnifunc) and, from the menu Neovim shows, accepts the item whose
-- word is `word` (CTRL-N down to it, Esc). Gives the line's text then and
-- the words offered; the line is removed again.
local function complete_in_insert_mode(buf, row, indent, typed, back, word)
  vim.api.nvim_buf_set_lines(buf, row, row, true, { indent })
  put_cursor(row, 0)
  local shown_before = #completions_shown
  local offered = {}
  local deadline = vim.loop.now() + WAIT_MS
  local timer = vim.loop.new_timer()
  -- Runs while the keys below keep Neovim in Insert mode; the answer comes
  -- asynchronously, and Esc ends Insert mode and the keys' run.
  timer:start(20, 20, vim.schedule_wrap(function()
    if #completions_shown > shown_before then
      timer:stop()
      local chosen
      for i, match in ipairs(completions_shown[#completions_shown].matches) do
        table.insert(offered, match.word)
        if match.word == word and not chosen then chosen = i end
      end
      -- The first item is inserted at once; with none to accept, CTRL-E
      -- takes it back.
      press(chosen and string.rep("<C-n>", chosen - 1) .. "<Esc>" or "<C-e><Esc>", "t")
    elseif vim.loop.now() > deadline then
      timer:stop()
      press("<C-e><Esc>", "t")
    end
  end))
  press("A" .. typed .. string.rep("<Left>", back or 0) .. "<C-x><C-o>", "x!")
  timer:close()
  local line = line_text(buf, row)
  vim.api.nvim_buf_set_lines(buf, row, row + 1, true, {})
  return line, offered
end

-- Completion after "(i32.ad", "(local.get $" and "(call $", in a function in
-- the middle of the module and in a new function at its end (before the
-- module's ")"), with the parentheses left open as typed and closed after
-- the cursor, as an editor that pairs parentheses leaves them.
local COMPLETIONS = {
  { row = 3, indent = "    ", typed = "(i32.ad", word = "add", line = "    (i32.add" },
  { row = 3, indent = "    ", typed = "(local.get $)", back = 1, word = "b", line = "    (local.get $b)" },
  { row = 3, indent = "    ", typed = "(local.get $", word = "b", line = "    (local.get $b" },
  { row = 3, indent = "    ", typed = "(call $", word = "main", line = "    (call $main" },
  { row = 6, indent = "  ", typed = "(func $last (param $n i32) (i32.ad", word = "add",
    line = "  (func $last (param $n i32) (i32.add" },
  { row = 6, indent = "  ", typed = "(func $last (param $n i32) (local.get $))", back = 2, word = "n",
    line = "  (func $last (param $n i32) (local.get $n))" },
  { row = 6, indent = "  ", typed = "(func $last (param $n i32) (local.get $", word = "n",
    line = "  (func $last (param $n i32) (local.get $n" },
  { row = 6, indent = "  ", typed = "(func $last (call $", word = "main", line = "  (func $last (call $main" },
  -- A number with a type suffix typed in part: Neovim 0.7 puts an item's
  -- edit text in place of the typed word only when it starts with that
  -- word, so it leaves the expansion "(i32.const 42)" out, without an error.
  { row = 3, indent = "    ", typed = "(drop 42i", line = "    (drop 42i", offers_nothing = true },
}

local function scenario()
  vim.cmd("filetype on")
  vim.o.showmode = false -- no "-- INSERT --" in the log
  assert(loadstring(readme_setup(), "README"))()

  local dir = vim.fn.tempname()
  vim.fn.mkdir(dir, "p")
  local path = dir .. "/scenario.wat"
  local file = assert(io.open(path, "wb"))
  file:write(read_file(fixtures .. "/scenario.wat"))
  file:close()
  vim.cmd("edit " .. vim.fn.fnameescape(path))
  local buf = vim.api.nvim_get_current_buf()

  wait_for("the server to attach", function()
    local clients = vim.lsp.buf_get_clients(buf)
    local _, client = next(clients)
    return client ~= nil and client.initialized
  end)
  wait_for("the first diagnostics", function() return #publications > 0 end)
  check(#vim.diagnostic.get(buf, { severity = vim.diagnostic.severity.ERROR }) == 0,
        "the valid module opens without errors", vim.inspect(vim.diagnostic.get(buf)))
  check(vim.fn.maparg("<C-s>", "i"):len() > 0 or vim.fn.maparg("<C-S>", "i"):len() > 0,
        "the README's block maps CTRL-S in Insert mode to signature help")

  -- A comment of non-ASCII text before the call ("é" is one UTF-16 unit in
  -- two bytes, "😀" two units in four bytes), then a typo in the callee,
  -- typed as two separate changes.
  type_text(buf, CALL_ROW, 4, "(;é😀;) ")
  type_text(buf, CALL_ROW, column_of(buf, CALL_ROW, "$add") + 4, "d")
  wait_for("the diagnostic of the typo", function()
    return #diagnostics_with(buf, "$addd") > 0
  end)
  local typo = diagnostics_with(buf, "$addd")[1]
  local typo_col = column_of(buf, CALL_ROW, "$addd")
  check(typo.lnum == CALL_ROW and typo.col == typo_col and typo.end_col == typo_col + #"$addd",
        "the typo's diagnostic lies on the typo after the non-ASCII text",
        string.format("expected line %d, columns %d-%d; got %s", CALL_ROW, typo_col, typo_col + 5,
                      vim.inspect(typo)))
  local ranged_non_ascii = false
  for _, change in ipairs(changes_sent) do
    for _, content in ipairs(change.contentChanges) do
      if content.range and content.text:find("😀", 1, true) then ranged_non_ascii = true end
    end
  end
  check(ranged_non_ascii, "Neovim sent the non-ASCII text as a ranged change", vim.inspect(changes_sent))

  -- The typo mended: its diagnostic goes away.
  local before_mend = #publications
  local d = column_of(buf, CALL_ROW, "$addd") + 4
  vim.api.nvim_buf_set_text(buf, CALL_ROW, d, CALL_ROW, d + 1, {})
  wait_for("the diagnostics after mending the typo", function()
    return #publications > before_mend and #diagnostics_with(buf, "$add") == 0
  end)

  -- Hover on the callee, after the non-ASCII text.
  local hover = request(buf, "textDocument/hover", position_at(buf, CALL_ROW, column_of(buf, CALL_ROW, "$add") + 1))
  local hover_text = hover and markup_text(hover.contents) or ""
  check(hover_text:find("(func $add (param $a i32) (param $b i32) (result i32))", 1, true) ~= nil
        and hover_text:find("Adds two numbers.", 1, true) ~= nil,
        "hover on the callee shows its signature and doc comment", vim.inspect(hover))

  -- Completion right after typing "(i32." on a new line, key by key; each
  -- round asks at once, so an answer from the text before the keys would
  -- offer something else. Several rounds, as such a race is not lost every
  -- time.
  local complete_row = 5
  for round = 1, 10 do
    vim.api.nvim_buf_set_lines(buf, complete_row, complete_row, true, { "    " })
    local col = 4
    for key in ("(i32."):gmatch(".") do
      type_text(buf, complete_row, col, key)
      col = col + 1
    end
    local result = request(buf, "textDocument/completion", position_at(buf, complete_row, col))
    local items = result and (result.items or result) or {}
    local labels = {}
    for _, item in ipairs(items) do labels[item.label] = true end
    local offered = vim.tbl_keys(labels)
    table.sort(offered)
    check(labels["add"] and labels["sub"] and labels["const"],
          "completion right after typing \"(i32.\" offers add, sub and const (round " .. round .. ")",
          #offered .. " items: " .. table.concat(offered, " ", 1, math.min(#offered, 8)))
    vim.api.nvim_buf_set_lines(buf, complete_row, complete_row + 1, true, {})
  end

  -- Completion through the omnifunc, with the keyword characters Neovim has
  -- by default and with those its filetype plugin for WebAssembly sets
  -- ("$", "." and "/" added): the items' edits decide the word either way.
  local default_keywords = vim.bo[buf].iskeyword
  for _, keywords in ipairs({ default_keywords, default_keywords .. ",$,.,/" }) do
    vim.bo[buf].iskeyword = keywords
    for _, case in ipairs(COMPLETIONS) do
      vim.v.errmsg = ""
      local line, offered =
          complete_in_insert_mode(buf, case.row, case.indent, case.typed, case.back, case.word)
      if case.offers_nothing then
        check(line == case.line and #offered == 0 and vim.v.errmsg == "",
              string.format("CTRL-X CTRL-O after %q offers nothing and leaves the line (iskeyword=%s)", case.typed,
                            keywords),
              string.format("got %q; offered: %s; error: %s", line, table.concat(offered, " "), vim.v.errmsg))
      else
        check(line == case.line,
              string.format("CTRL-X CTRL-O after %q, accepting %q, gives %q (iskeyword=%s)", case.typed, case.word,
                            case.line, keywords),
              string.format("got %q; offered: %s", line, table.concat(offered, " ")))
      end
    end
  end
  vim.bo[buf].iskeyword = default_keywords
  check(buffer_text(buf) == read_file(fixtures .. "/scenario.wat"):gsub("%(call", "(;é😀;) (call", 1),
        "the buffer is as before the completions", buffer_text(buf))

  -- Signature help in the second folded argument: the second parameter is
  -- active, and its label gives the offsets that Neovim highlights.
  local two = column_of(buf, CALL_ROW, "2)")
  local help = request(buf, "textDocument/signatureHelp", position_at(buf, CALL_ROW, two))
  local signature = help and help.signatures and help.signatures[(help.activeSignature or 0) + 1]
  if check(signature ~= nil, "signature help answers inside the call", vim.inspect(help)) then
    local active = signature.activeParameter or help.activeParameter or 0
    check(active == 1, "the second argument's parameter is active", "activeParameter " .. tostring(active))
    local parameter = signature.parameters and signature.parameters[active + 1]
    local label = parameter and parameter.label
    local shown = type(label) == "table" and signature.label:sub(label[1] + 1, label[2]) or ""
    check(shown:find("$b", 1, true) ~= nil and shown:find("$a", 1, true) == nil,
          "the active parameter's label offsets mark \"$b\" in the signature",
          vim.inspect(signature))
    local _, highlight = vim.lsp.util.convert_signature_help_to_markdown_lines(help, "wat", { "(", "," })
    check(highlight ~= nil, "Neovim highlights the active parameter")
  end

  -- Go to definition from the callee: the cursor lands on the function's name.
  put_cursor(CALL_ROW, column_of(buf, CALL_ROW, "$add") + 2)
  vim.lsp.buf.definition()
  local def_row, def_col = 2, column_of(buf, 2, "$add")
  local landed = vim.wait(WAIT_MS, function()
    local cursor = vim.api.nvim_win_get_cursor(0)
    return cursor[1] == def_row + 1 and cursor[2] == def_col
  end, 20)
  check(landed, "go to definition lands on the function's name",
        "cursor at " .. vim.inspect(vim.api.nvim_win_get_cursor(0)))

  -- Rename the function from its use, as Neovim applies it to the buffer.
  local expected = read_file(fixtures .. "/renamed.wat")
  put_cursor(CALL_ROW, column_of(buf, CALL_ROW, "$add") + 1)
  vim.lsp.buf.rename("$plus")
  local renamed = vim.wait(WAIT_MS, function() return buffer_text(buf) == expected end, 20)
  check(renamed, "rename rewrites the buffer to the expected text", buffer_text(buf))

  -- The server stops cleanly when Neovim stops it.
  for id in pairs(vim.lsp.buf_get_clients(buf)) do vim.lsp.stop_client(id) end
  wait_for("the server to exit", function() return server_exit ~= nil end)
  check(server_exit.code == 0 and server_exit.signal == 0, "the server exits with status 0",
        vim.inspect(server_exit))
end

local ok, err = xpcall(scenario, debug.traceback)
if not ok then
  log("FAILED: " .. tostring(err))
  table.insert(failures, "the scenario stopped")
end
finish(#failures == 0 and 0 or 1)
