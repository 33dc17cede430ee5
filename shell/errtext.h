// Error texts and path messages: the text of every error code from the
// application resource file's two error lists, the error alert, and
// messages that name a path shortened with "..." to fit a Pascal string.
// Used by run control (the error alert), the file dialogs, printing and
// compiled VIs. User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbpath.h"

// The error lists: codes below 1000 and codes of 1000 and above (code - 999).
constexpr int32 kErrTextsID = 10001;
constexpr int32 kAppErrTextsID = 10002;
constexpr int32 kFirstAppErr = 1000;

extern "C" {
// The code's text into out (a 256-byte Pascal buffer): empty for 0 and for
// an empty string of its list; "Unspecified error occurred." when its list
// has no such string (negative codes too).
void ErrDescription(MgErr code, PStr out);
// Shows the code's text, and on the next line the extra text (a Pascal
// string, or null), in a one-button alert, centred. Nothing for code 0 or
// while an error alert is showing.
void ErrDialog(MgErr code, ConstPStr extra);
// The path's text in out (a Pascal buffer), at most max (1..255)
// characters: a longer text keeps its beginning (the first component) and
// its end (the last component) around "...".
// Returns: mgNoErr (out empty for max 0 or less); the error of rendering the
// path or reading its last component.
MgErr PathToSizedString(FPath path, int32 max, PStr out);
// String index of 'STR#' list with each "%p" replaced by the path's text
// (shortened to fit), "top level" for a path without components and
// "(bad path)" for a value that is not a path; out a 256-byte Pascal buffer.
// A missing format is a broken invariant (out empty).
void PathMsg(int32 list, int32 index, FPath path, PStr out);
// PathMsg's message in an alert, centred: with oneButton a one-button
// alert (button text t1), else a two-button alert (t1, t2, the default
// button). Returns: 1 when button 1 of a two-button alert was chosen, else 0.
int32 PathAlert(int32 list, int32 index, FPath path, int32 oneButton, ConstPStr t1, ConstPStr t2, int32 def);
}
