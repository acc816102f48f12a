#!/usr/bin/perl
# Walks one tag of a CDX file with Debian's XBase::Index and prints
# "recno<TAB>key" per entry in stored order. Usage: cdx_walk.pl FILE TAG TYPE
# (TYPE C for character keys, N for numeric and date keys); TAG "-" lists the tags.
use strict;
use warnings;
use XBase::Index;

my ($file, $tag, $type) = @ARGV;
if ($tag eq '-') {
  my $i = XBase::Index->new($file, type => "C") or die XBase::Index->errstr;
  print join("\n", @{ $i->{tags} }), "\n";
  exit 0;
}
my $i = XBase::Index->new($file, tag => $tag, type => $type) or die XBase::Index->errstr;
$i->prepare_select;
while (my ($key, $recno) = $i->fetch) {
  print "$recno\t$key\n";
}
