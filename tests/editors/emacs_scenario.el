;;; emacs_scenario.el --- a user's session in Emacs with eglot, in batch mode  -*- lexical-binding: t -*-

;; The README's Emacs set-up starts the server, then the script edits a WAT
;; buffer as a user types and asks what a user asks, checking what eglot
;; makes of each answer. Run as
;;   emacs --batch -l emacs_scenario.el
;; with QUARNEL_SERVER (the server binary), QUARNEL_README and
;; QUARNEL_EDITOR_FIXTURES (this folder) in the environment. Exits with 0
;; when every check holds, 1 otherwise. Written against eglot 1.9 (Emacs 28,
;; Debian 12's elpa-eglot), whose internals it uses in places.

(require 'package)
;; Emacs 28 takes eglot from Debian's elpa-eglot, a package of the system's
;; package directory (which the site start-up file names); batch mode leaves
;; packages inactive until this.
(package-initialize)
(require 'eglot)
(require 'cl-lib)
(require 'flymake)
(require 'xref)

;; Waits are generous (a loaded machine, a sanitizer build): only the
;; outcome is checked, never the time it took.
(defconst scenario-wait-seconds 120)

;; eglot's requests wait for their answers as long (jsonrpc's default: 10 s).
(setq jsonrpc-default-request-timeout scenario-wait-seconds)

(defvar scenario-failures nil)
(defvar scenario-dir (make-temp-file "quarnel-emacs" t))

(defun scenario-check (ok what &optional detail)
  (if ok
      (message "ok: %s" what)
    (message "FAILED: %s%s" what (if detail (format ": %s" detail) ""))
    (push what scenario-failures))
  ok)

;; A wait that does not end is fatal: the rest of the scenario needs it.
(defun scenario-wait-for (what condition)
  (let ((deadline (+ (float-time) scenario-wait-seconds)))
    (while (not (funcall condition))
      (when (> (float-time) deadline)
        (error "timed out waiting for %s" what))
      (accept-process-output nil 0.02))))

(defun scenario-env (name)
  (or (getenv name) (error "%s is not set" name)))

(defun scenario-file-text (path)
  (with-temp-buffer
    (insert-file-contents path)
    (buffer-string)))

;; The README's Emacs block, with this build's server.
(defun scenario-readme-setup ()
  (let* ((readme (scenario-file-text (scenario-env "QUARNEL_README")))
         (start (and (string-match "^### Emacs" readme)
                     (string-match "```elisp\n" readme (match-end 0))
                     (match-end 0)))
         (end (and start (string-match "^```" readme start))))
    (unless end (error "the README has no elisp block under \"### Emacs\""))
    (let ((block (substring readme start end)))
      (unless (string-match (regexp-quote "/path/to/quarnel/build/quarnel") block)
        (error "the README's Emacs block does not name the server's path"))
      (replace-match (scenario-env "QUARNEL_SERVER") t t block))))

;; Publications and didChange notifications, as eglot sees and sends them.
(defvar scenario-publications 0)
(advice-add 'eglot-handle-notification :after
            (lambda (_server method &rest _)
              (when (eq method 'textDocument/publishDiagnostics)
                (cl-incf scenario-publications))))
(defvar scenario-changes-sent nil)
(advice-add 'jsonrpc-notify :before
            (lambda (_connection method params)
              (when (eq method :textDocument/didChange)
                (push params scenario-changes-sent))))

(defun scenario-goto (line needle &optional offset)
  "Move to NEEDLE on LINE (counted from 0), OFFSET characters into it."
  (goto-char (point-min))
  (forward-line line)
  (unless (search-forward needle (line-end-position) t)
    (error "%s is not on line %d" needle line))
  (goto-char (+ (match-beginning 0) (or offset 0))))

(defun scenario-type (text)
  "Insert TEXT at point, one key at a time, each sent as its own change."
  (dolist (key (string-to-list text))
    (insert key)
    ;; What the idle timer runs between the keys of a user who types at an
    ;; ordinary pace (it never fires in batch mode).
    (eglot--signal-textDocument/didChange)))

(defun scenario-type-new-line (line text)
  "Open an indented line before LINE and type TEXT on it."
  (goto-char (point-min))
  (forward-line line)
  (insert "    \n")
  (backward-char)
  (scenario-type text))

(defun scenario-complete-at-point (choice)
  "Complete at point as a user does, accepting CHOICE; give what was listed.
`completion-at-point' (eglot's capf) completes a sole candidate in place
and lists several in *Completions*, where CHOICE is chosen with RET."
  (completion-at-point)
  (let ((window (get-buffer-window "*Completions*"))
        listed)
    (when window
      (with-selected-window window
        (goto-char (point-min))
        (let (chosen last)
          (while (and (not chosen) (progn (next-completion 1) (not (eql (point) last))))
            (setq last (point))
            (let ((candidate (get-text-property (point) 'completion--string)))
              (when candidate
                (push (substring-no-properties candidate) listed)
                (when (equal candidate choice)
                  (setq chosen t)
                  (choose-completion)))))))
      (kill-buffer "*Completions*")
      (delete-other-windows))
    (nreverse listed)))

(defun scenario-remove-line ()
  (delete-region (line-beginning-position) (1+ (line-end-position)))
  (eglot--signal-textDocument/didChange))

(defun scenario-some-names (names)
  (format "%d items: %s" (length names)
          (string-join (mapcar #'substring-no-properties (seq-take names 8)) " ")))

(defun scenario-diagnostics-with (text)
  (cl-remove-if-not (lambda (d) (string-search text (flymake-diagnostic-text d)))
                    eglot--diagnostics))

(defun scenario-run ()
  (eval (car (read-from-string (concat "(progn " (scenario-readme-setup) ")"))) t)
  (scenario-check (cl-every (lambda (name) (eq (assoc-default name auto-mode-alist #'string-match) 'wat-mode))
                            '("/x/a.wat" "/x/a.wast"))
                  "the README's set-up opens .wat and .wast files in its mode")
  (let* ((path (expand-file-name "scenario.wat" scenario-dir))
         (call-line 5)
         server)
    (copy-file (expand-file-name "scenario.wat" (scenario-env "QUARNEL_EDITOR_FIXTURES")) path)
    (find-file path)
    ;; The command loop runs this after the command that opened the file;
    ;; eglot-ensure connects there.
    (run-hooks 'post-command-hook)
    (scenario-wait-for "eglot to manage the buffer" #'eglot-managed-p)
    (setq server (eglot-current-server))
    (scenario-wait-for "the first diagnostics" (lambda () (> scenario-publications 0)))
    (scenario-check (null (cl-remove-if-not (lambda (d) (eq (flymake-diagnostic-type d) 'eglot-error))
                                            eglot--diagnostics))
                    "the valid module opens without errors")

    ;; A comment of non-ASCII text before the call, then a typo in the callee.
    (scenario-goto call-line "(call")
    (scenario-type "(;é😀;) ")
    (scenario-goto call-line "$add" 4)
    (scenario-type "d")
    (scenario-wait-for "the diagnostic of the typo" (lambda () (scenario-diagnostics-with "$addd")))
    (let ((typo (car (scenario-diagnostics-with "$addd"))))
      (scenario-goto call-line "$addd")
      (scenario-check (and (= (flymake-diagnostic-beg typo) (point))
                           (= (flymake-diagnostic-end typo) (+ (point) 5)))
                      "the typo's diagnostic lies on the typo after the non-ASCII text"
                      (format "expected %d-%d, got %d-%d" (point) (+ (point) 5)
                              (flymake-diagnostic-beg typo) (flymake-diagnostic-end typo))))
    (scenario-check (cl-some (lambda (params)
                               (cl-some (lambda (change)
                                          (and (plist-get change :range)
                                               (string-search "😀" (plist-get change :text))))
                                        (plist-get params :contentChanges)))
                             scenario-changes-sent)
                    "eglot sent the non-ASCII text as a ranged change")
    (let ((before scenario-publications))
      (scenario-goto call-line "$addd" 4)
      (delete-char 1)
      (eglot--signal-textDocument/didChange)
      (scenario-wait-for "the diagnostics after mending the typo"
                         (lambda () (and (> scenario-publications before)
                                         (null (scenario-diagnostics-with "$add"))))))

    ;; Hover on the callee, as eldoc shows it.
    (scenario-goto call-line "$add" 1)
    (let (hover)
      (eglot-hover-eldoc-function (lambda (info &rest _) (setq hover (or info ""))))
      (scenario-wait-for "hover" (lambda () hover))
      (scenario-check (and (string-search "(func $add (param $a i32) (param $b i32) (result i32))" hover)
                           (string-search "Adds two numbers." hover))
                      "hover on the callee shows its signature and doc comment" hover))

    ;; Completion right after typing "(i32." on a new line, several rounds
    ;; (an answer from the text before the keys would offer something else).
    (dotimes (round 10)
      (scenario-type-new-line call-line "(i32.")
      (let* ((capf (eglot-completion-at-point))
             (prefix (buffer-substring-no-properties (nth 0 capf) (point)))
             (offered (all-completions prefix (nth 2 capf))))
        (scenario-check (cl-subsetp '("add" "sub" "const") offered :test #'equal)
                        (format "completion right after typing \"(i32.\" offers add, sub and const (round %d)"
                                (1+ round))
                        (format "%s after %S" (scenario-some-names offered) prefix)))
      (scenario-remove-line))

    ;; Completion right after "$", the trigger character: eglot matches the
    ;; items against the word before point, "$" included, and a completion
    ;; front end replaces that word with the chosen item, then lets the
    ;; item's own edit apply.
    (scenario-type-new-line call-line "(call $")
    (pcase-let* ((`(,start ,_ ,table . ,properties) (eglot-completion-at-point))
                 (offered (all-completions (buffer-substring-no-properties start (point)) table))
                 (choice (cl-find-if (lambda (c) (string-match-p "add" c)) offered)))
      (when (scenario-check choice "completion after \"$\" offers $add" (scenario-some-names offered))
        (delete-region start (point))
        (insert choice)
        (funcall (plist-get properties :exit-function) choice 'finished)
        (let ((line (buffer-substring-no-properties (line-beginning-position) (line-end-position))))
          (scenario-check (equal line "    (call $add") "the chosen item completes \"$\" to \"$add\"" line))))
    (scenario-remove-line)

    ;; Completion through Emacs's own command after "(i32.ad", "(local.get
    ;; $", "(call $" and a typed number ("42i"), in a function in the middle
    ;; of the module and in a new function at its end (before the module's
    ;; ")"), with the parentheses left open as typed and closed after the
    ;; cursor, as an editor that pairs parentheses leaves them.
    (pcase-dolist (`(,line ,indent ,typed ,back ,choice ,expected)
                   '((3 "    " "(i32.ad" 0 "add" "    (i32.add")
                     (3 "    " "(local.get $)" 1 "$b" "    (local.get $b)")
                     (3 "    " "(local.get $" 0 "$b" "    (local.get $b")
                     (3 "    " "(call $" 0 "$main" "    (call $main")
                     (6 "  " "(func $last (param $n i32) (i32.ad" 0 "add" "  (func $last (param $n i32) (i32.add")
                     (6 "  " "(func $last (param $n i32) (local.get $))" 2 "$n"
                        "  (func $last (param $n i32) (local.get $n))")
                     (6 "  " "(func $last (param $n i32) (local.get $" 0 "$n"
                        "  (func $last (param $n i32) (local.get $n")
                     (6 "  " "(func $last (call $" 0 "$main" "  (func $last (call $main")
                     ;; A number with a type suffix typed in part: several
                     ;; candidates listed, then a sole one completed in place;
                     ;; a local's read by its shorthand.
                     (3 "    " "(drop 42i" 0 "42i32" "    (drop (i32.const 42)")
                     (3 "    " "(drop l$" 0 "l$b" "    (drop (local.get $b)")
                     (3 "    " "(drop 1_0.5f6" 0 "1_0.5f64" "    (drop (f64.const 10.5)")))
      (goto-char (point-min))
      (forward-line line)
      (insert indent "\n")
      (backward-char)
      (scenario-type typed)
      (backward-char back)
      (let* ((listed (scenario-complete-at-point choice))
             (text (buffer-substring-no-properties (line-beginning-position) (line-end-position))))
        (scenario-check (equal text expected)
                        (format "completion-at-point after %S, accepting %S, gives %S" typed choice expected)
                        (format "got %S; listed: %s" text (string-join listed " "))))
      (scenario-remove-line))

    ;; Signature help is checked in Neovim only: eglot 1.9 highlights the
    ;; active parameter only in labels of the shape "name(params)".

    ;; Go to definition from the callee.
    (scenario-goto call-line "$add" 2)
    (let ((found (condition-case err
                     (progn (xref-find-definitions (xref-backend-identifier-at-point 'eglot)) t)
                   (user-error (error-message-string err))))
          (landed (point)))
      (scenario-goto 2 "$add")
      (scenario-check (and (eq found t) (= landed (point))) "go to definition lands on the function's name"
                      (format "%s, at %d, expected %d" found landed (point))))

    ;; Rename the function from its use, as eglot applies it to the buffer.
    (scenario-goto call-line "$add" 1)
    (eglot-rename "$plus")
    (let ((expected (scenario-file-text (expand-file-name "renamed.wat" (scenario-env "QUARNEL_EDITOR_FIXTURES")))))
      (scenario-check (equal (buffer-substring-no-properties (point-min) (point-max)) expected)
                      "rename rewrites the buffer to the expected text"
                      (buffer-substring-no-properties (point-min) (point-max))))

    ;; eglot asks the server to shut down, waiting for the answer as long
    ;; as every other wait here, then ends its process itself.
    (set-buffer-modified-p nil)
    (eglot-shutdown server nil scenario-wait-seconds)))

(condition-case err
    (scenario-run)
  (error (message "FAILED: %s" (error-message-string err))
         (push "the scenario stopped" scenario-failures)))
(delete-directory scenario-dir t)
(message (if scenario-failures
             (format "editor scenario: failed: %s" (string-join (reverse scenario-failures) "; "))
           "editor scenario: every check held"))
(kill-emacs (if scenario-failures 1 0))
