# Moves or drops the paragraph macros scdoc writes where no paragraph follows or one has just begun
# (right after a section heading, before another heading, before the end of an indented block), which
# man page linters report as empty paragraphs. A paragraph break before the end of a block is kept
# after it, so that the entries of a list stay apart.
$0 == ".P" { if (!after_heading) pending = 1; next }
/^\.RE( |$)/ { print; next }
/^\.(SH|SS|TH)( |$)/ { pending = 0; after_heading = 1; print; next }
/^\.\\"/ { print; next }
{
  if (pending) print ".P"
  pending = 0
  after_heading = 0
  print
}
