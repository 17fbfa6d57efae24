#!/usr/bin/env python3
"""The known-case match of run_lapack_test.py accepts the listed cases as the
programs print them and nothing near them: the same output with another
matrix, test, ratio, routine or error report, or with one more failure,
still fails its run."""
import contextlib
import io
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
import run_lapack_test  # noqa: E402

# The failing parts of the two programs' outputs (sgd on CORE2, cgd on HASWELL).
SGD = """\
 All tests for SGS drivers  passed the threshold (   1560 tests run)
 SDRGES3: SGGES3 returned INFO=     9.
         N=     6, JTYPE=    22, ISEED=(3964,2381,3925,2769,

 SGS -- Real Generalized Schur form driver
 Matrix types (see SDRGES3 for details): 

 Matrix order=    6, type=22, seed=3964,2381,3925,2769, result  7 is 8.389E+06
 SGS drivers:      1 out of   1555 tests failed to pass the threshold
 *** Error code from SDRGES3 =    9

 End of tests
"""
CGD = """\
 CGV -- Complex Generalized eigenvalue problem driver
 Matrix types (see CDRGEV3 for details): 

 Matrix order=   20, type=19, seed=1284,3436,2461,1449, result  5 is 8.389E+06
 CGV drivers:      1 out of   1092 tests failed to pass the threshold

 End of tests
"""
SGD_LINE = " Matrix order=    6, type=22, seed=3964,2381,3925,2769, result  7 is 8.389E+06\n"
CGD_LINE = " Matrix order=   20, type=19, seed=1284,3436,2461,1449, result  5 is 8.389E+06\n"

# (what differs, program, input file, output, accepted)
CASES = [
    ("sgd as printed", "xeigtsts", "sgd.in", SGD, True),
    ("cgd as printed", "xeigtstc", "cgd.in", CGD, True),
    ("another input file", "xeigtsts", "sed.in", SGD, False),
    ("another program", "xeigtstd", "sgd.in", SGD, False),
    ("another seed", "xeigtsts", "sgd.in", SGD.replace("3964,2381", "3964,2382"), False),
    ("another order", "xeigtsts", "sgd.in",
     SGD.replace("order=    6", "order=   12").replace("N=     6", "N=    12"), False),
    ("another type", "xeigtsts", "sgd.in", SGD.replace("type=22", "type=23")
     .replace("JTYPE=    22", "JTYPE=    23"), False),
    ("another test", "xeigtsts", "sgd.in", SGD.replace("result  7", "result  8"), False),
    ("a ratio instead of the INFO", "xeigtsts", "sgd.in",
     SGD.replace("8.389E+06", "1.234E+01"), False),
    ("another INFO", "xeigtsts", "sgd.in",
     SGD.replace("INFO=     9", "INFO=     8").replace("SDRGES3 =    9", "SDRGES3 =    8"), False),
    ("no INFO report", "xeigtsts", "sgd.in", SGD.replace(" SDRGES3: SGGES3 returned INFO=     9.\n",
                                                         ""), False),
    ("under another routine", "xeigtsts", "sgd.in", SGD.replace("see SDRGES3", "see SDRGES"),
     False),
    ("one more error report", "xeigtsts", "sgd.in", SGD.replace(
        " SGS -- ", " SDRGES3: SGGES3 returned INFO=     1.\n SGS -- "), False),
    ("one more failure", "xeigtsts", "sgd.in", SGD.replace(SGD_LINE, SGD_LINE + SGD_LINE.replace(
        "result  7", "result  9")).replace(" 1 out of", " 2 out of"), False),
    ("a failure not listed", "xeigtsts", "sgd.in", SGD.replace(" 1 out of", " 2 out of"), False),
    ("twice the same line", "xeigtstc", "cgd.in", CGD.replace(CGD_LINE, CGD_LINE + CGD_LINE)
     .replace(" 1 out of", " 2 out of"), False),
    ("cgd: another order", "xeigtstc", "cgd.in", CGD.replace("order=   20", "order=   10"), False),
]


def main():
    wrong = []
    for what, program, input_file, out, accepted in CASES:
        with contextlib.redirect_stdout(io.StringIO()):
            failing = run_lapack_test.failing_lines("/lapack/" + program, "/lapack/" + input_file,
                                                    out)
        if (not failing) != accepted:
            wrong.append("%s: %s, failing lines %s" % (what, "rejected" if accepted else "accepted",
                                                      failing))
    for w in wrong:
        print(w)
    print("%d of %d cases as expected" % (len(CASES) - len(wrong), len(CASES)))
    sys.exit(1 if wrong else 0)


if __name__ == "__main__":
    main()
