#!/usr/bin/perl
# Compares two game database files record by record: prints one line per stored record that
# differs ("s26.box3 37-40 143-154": the scene, the BOX or dialogue string, and the byte ranges
# inside the record that differ), "+KEY" for a record only the second file has and "-KEY" for one
# only the first has. With --show FILE KEY FROM LENGTH it prints bytes of one record in hex. With
# --talks FILE SCENE it prints, for every command of the scene that names a dialogue string, where
# the name stands and what the string says: "box6 cmd3 @4 talk2 TITLE|LINE" (the texts in hex; the
# string "missing" when the scene stores no such string). A file that does not parse ends the
# script with status 2.
use strict;
use warnings;

my @block = (0, 0, 6, 4, 2, 8, 44, 4, 4, 2, 4, 12, 4, 4, 1, 1, 2, 1, 2, 76, 1, 40,
             94, 6, 4, 2, 6, 2, 4, 36, 1, 6, 6, 33, 0, 0, 4, 4, 2, 0, 0, 0, 0, 2);

sub records {
  my ($path) = @_;
  open(my $fh, '<:raw', $path) or die "$path: $!\n";
  local $/;
  my $d = <$fh>;
  close $fh;
  my (%rec, @order);
  my $put = sub { my ($k, $v) = @_; $rec{$k} = $v; push @order, $k; };
  my $need = sub { my ($p, $n) = @_; die "$path: ends at $p (needs $n more bytes)\n" if $p + $n > length $d; };
  $need->(0, 319500);
  $put->('tables', substr($d, 0, 319500));
  my $p = 319500;
  for my $s (0 .. 299) {
    $need->($p, 119);
    my $head = substr($d, $p, 119);
    my ($talks, $boxes) = unpack('v v', substr($head, 113, 4));
    $put->("s$s.head", $head);
    $p += 119;
    for my $b (0 .. $boxes - 1) {
      my $start = $p;
      $need->($p, 143);
      my $type = ord(substr($d, $p + 32, 1));
      my $points = ord(substr($d, $p + 98, 1));
      my $commands = ord(substr($d, $p + 142, 1));
      $p += 143 + 12 * ($type == 7 ? 2 * $points : $points);
      for (1 .. $commands) {
        $need->($p, 35);
        my $code = ord(substr($d, $p + 34, 1));
        $p += 35 + ($code < @block ? $block[$code] : 0);
      }
      $need->($start, $p - $start);
      $put->("s$s.box$b", substr($d, $start, $p - $start));
    }
    for my $t (0 .. $talks - 1) {
      $need->($p, 212);
      $put->("s$s.talk$t", substr($d, $p, 212));
      $p += 212;
    }
  }
  die "$path: " . (length($d) - $p) . " bytes after the last scene\n" if $p != length $d;
  return (\%rec, \@order);
}

# The byte ranges (first-last) where two strings differ, the longer one's tail included.
sub ranges {
  my ($x, $y) = @_;
  my $n = length($x) > length($y) ? length($x) : length($y);
  my (@r, $from);
  for my $i (0 .. $n) {
    my $diff = $i < $n && ($i >= length($x) || $i >= length($y) || substr($x, $i, 1) ne substr($y, $i, 1));
    if ($diff && !defined $from) { $from = $i; }
    elsif (!$diff && defined $from) { push @r, $from == $i - 1 ? "$from" : "$from-" . ($i - 1); undef $from; }
  }
  return join(' ', @r);
}

# The u16 fields of a command's block that name a dialogue string, by code: talk, switch talk,
# choice, staged talk.
my %talk_fields = (4 => [0], 5 => [4], 22 => [0], 23 => [0, 2, 4]);

if (@ARGV == 3 && $ARGV[0] eq '--talks') {
  my ($rec) = eval { records($ARGV[1]) } or do { print STDERR $@; exit 2; };
  my $s = $ARGV[2];
  my $text = sub { my ($r, $at, $n) = @_; my $t = substr($r, $at, $n); $t =~ s/\0.*//s; return unpack('H*', $t); };
  for (my $b = 0; exists $rec->{"s$s.box$b"}; ++$b) {
    my $box = $rec->{"s$s.box$b"};
    my $type = ord(substr($box, 32, 1));
    my $points = ord(substr($box, 98, 1));
    my $commands = ord(substr($box, 142, 1));
    my $p = 143 + 12 * ($type == 7 ? 2 * $points : $points);
    for my $c (0 .. $commands - 1) {
      my $code = ord(substr($box, $p + 34, 1));
      for my $off (@{ $talk_fields{$code} || [] }) {
        my $t = unpack('v', substr($box, $p + 35 + $off, 2));
        my $talk = $rec->{"s$s.talk$t"};
        my $says = defined $talk ? $text->($talk, 0, 32) . '|' . $text->($talk, 32, 120) : 'missing';
        print "box$b cmd$c \@$off talk$t $says\n";
      }
      $p += 35 + ($code < @block ? $block[$code] : 0);
    }
  }
  exit 0;
}

if (@ARGV == 5 && $ARGV[0] eq '--show') {
  my ($rec) = eval { records($ARGV[1]) } or do { print STDERR $@; exit 2; };
  my $r = $rec->{$ARGV[2]};
  defined $r or do { print STDERR "no record $ARGV[2]\n"; exit 2; };
  print unpack('H*', substr($r, $ARGV[3], $ARGV[4])), "\n";
  exit 0;
}
my ($a, $b) = @ARGV;
die "usage: db_records.pl FILE1 FILE2\n" unless defined $b;
my ($ra, $oa) = eval { records($a) } or do { print STDERR $@; exit 2; };
my ($rb, $ob) = eval { records($b) } or do { print STDERR $@; exit 2; };
for my $k (@$oa) {
  if (!exists $rb->{$k}) { print "-$k\n"; }
  elsif ($ra->{$k} ne $rb->{$k}) { print "$k ", ranges($ra->{$k}, $rb->{$k}), "\n"; }
}
for my $k (@$ob) { print "+$k\n" unless exists $ra->{$k}; }
